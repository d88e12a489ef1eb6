#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

namespace kroshare {
class TIniFile;
} // namespace kroshare

namespace model {

// A selection of the server's settings-file keys (CvMonitorServer.ini) as
// they travel to a client and back. CapacityAlarmEnabled and
// CapacityAlarmLimit are only carried; the file has no key for them.

#define TServerSettings_FIELDS(F)           \
    F(Integer, ServerSettingsID)            \
    F(Boolean, CapacityAlarmEnabled)        \
    F(Integer, CapacityAlarmLimit)          \
    F(String<>, DatabasePath)               \
    F(Boolean, LogVerbose)                  \
    F(Boolean, LogNormal)                   \
    F(Boolean, LogDebug)                    \
    F(Boolean, LogError)                    \
    F(Boolean, LogException)                \
    F(Integer, NotifyPort)                  \
    F(Integer, CheckBMSInterval)            \
    F(String<>, Location)                   \
    F(String<>, Country)                    \
    F(Boolean, ReadingStatusEnabled)        \
    F(Integer, ReadingStatusTimeInterval)   \
    F(Boolean, ForceReadingStatusSchedule)

class TServerSettings : public TItem {
    KRO_ITEM(TServerSettings, TItem, TServerSettings_FIELDS)
};
KRO_ITEM_RULES(TServerSettings, TServerSettings_FIELDS)

class TServerSettingses : public TItems {
    KRO_ITEMS(TServerSettingses, TServerSettings)
};

// Fills the record's file-backed fields from the server's settings file; a
// missing key gives its default ("Failed to load!" for the database path,
// 60 for the reading-status interval, otherwise 0, false or empty).
void LoadServerSettings(TServerSettings &settings, const TIniFile &serverIni);
// Writes those fields back, booleans as "1"/"0". An empty DatabasePath
// leaves the key DATABASE as it is. The running server keeps what it read.
void SaveServerSettings(const TServerSettings &settings, TIniFile &serverIni);

} // namespace model
