/*
 * Implements the monoblock sensor record, whose display name is the same for each instance.
 */
#include "model/rules/uSensorMBData.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TSensorMBData, TSensorMBData_Rules, "TSensorMBData", "Index", 0, TSensorMBData_FIELDS)

std::string TSensorMBData_Rules::GetDisplayName(const TSensorMBData &)
{
    return "Sensor Type";
}

} // namespace model
