#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// The stored record of one monitoring controller (an R3300 on Modbus or an
// R3302 on HTTPS). Other records name a controller by its R3300ID. The
// field order is the stored layout: repair tools address fields by position
// (ConfigUpdating is 12, the key being 0), so fields are only ever appended.
//
// ModBusAddress 247 marks the controller that owns its connection record;
// an address of 0 becomes 247 when the controller is saved, not here.

#define TCvR3300_FIELDS(F)                   \
    F(Integer, R3300ID)                      \
    F(Boolean, Deleted)                      \
    F(Integer, ConnectionInfoID)             \
    F(String<32>, SiteName)                  \
    F(String<20>, HardwareVersion)           \
    F(String<20>, SoftwareVersion)           \
    F(Integer, ModBusAddress)                \
    F(Boolean, ConnectionEnabled)            \
    F(Integer, ChargingRegime)               \
    F(Boolean, ReadingStatusEnabled)         \
    F(Integer, ReadingStatusTimeInterval)    \
    F(DateTime, LastRunReadingStatus)        \
    F(Boolean, ConfigUpdating)               \
    F(Single, TimeOffset)                    \
    F(Boolean, TimeSync)                     \
    F(Boolean, SingleSystem)                 \
    F(String<128>, TimeZone)                 \
    F(Boolean, TimeZoneSyncEnabled)          \
    F(Integer, MonitorType)                  \
    F(Boolean, SupportsAlarmWebSocket)       \
    F(Integer, MonitorSubType)

namespace model {

class TCvR3300 : public TItem {
    KRO_ITEM(TCvR3300, TItem, TCvR3300_FIELDS)
};
KRO_ITEM_RULES(TCvR3300, TCvR3300_FIELDS)

class TCvR3300s : public TItems {
    KRO_ITEMS(TCvR3300s, TCvR3300)
};

} // namespace model
