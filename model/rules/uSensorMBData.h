#pragma once

#include "model/rules/uSensorData.h"
#include "model/uModelNamespace.h"

// The downloaded data of the sensor of one monoblock of a discharge, keyed
// by the monoblock number. Kept in memory only, never stored.

#define TSensorMBData_FIELDS(F) F(Integer, Index)

namespace model {

class TSensorMBData : public TSensorData {
    KRO_ITEM(TSensorMBData, TSensorData, TSensorMBData_FIELDS)
};
KRO_ITEM_RULES(TSensorMBData, TSensorMBData_FIELDS)

struct TSensorMBData_Rules : TSensorMBData_RulesBase {
    static std::string GetDisplayName(const TSensorMBData &sensor);
};

class TSensorMBDatas : public TItems {
    KRO_ITEMS(TSensorMBDatas, TSensorMBData)
};

} // namespace model
