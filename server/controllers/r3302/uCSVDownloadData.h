#pragma once

#include "KroShare/uItemClass.h"
#include "server/settings/uServerNamespace.h"

// One value of an R3302 measurement log: the sample time, the device input
// it belongs to and the value, with the column's sub-type (TR3302DownloadParser).
// Built in memory, never stored.

#define TCSVDownloadData_FIELDS(F) \
    F(Integer, CSVDownloadDataID)  \
    F(DateTime, Timestamp)         \
    F(Integer, DeviceInputId)      \
    F(Single, Value)               \
    F(Integer, SubMeasurementType) \
    F(Integer, UTCTimestamp)

namespace server {

class TCSVDownloadData : public TItem {
    KRO_ITEM(TCSVDownloadData, TItem, TCSVDownloadData_FIELDS)
};
KRO_ITEM_RULES(TCSVDownloadData, TCSVDownloadData_FIELDS)

// No checks and no initial values.
struct TCSVDownloadData_Rules : TCSVDownloadData_RulesBase {};

class TCSVDownloadDatas : public TItems {
    KRO_ITEMS(TCSVDownloadDatas, TCSVDownloadData)
};

} // namespace server
