/*
 * Refuses a battery table text longer than its column by throwing; both field hooks share one
 * check and leave the value itself unchanged.
 */
#include "model/topology/uBatteryType_Rules.h"

namespace model {

namespace {

// A text of exactly 1000 characters passes and one of 1001 throws, with the field name and both
// lengths in the message.
void CheckTableFits(const char *fieldName, const std::string &value)
{
    if (value.size() > static_cast<std::size_t>(BatteryTableLength))
        throw EItemRuleException(std::string(fieldName) + " is " + std::to_string(value.size()) +
                                 " characters long; it must not exceed " + std::to_string(BatteryTableLength) +
                                 " characters");
}

} // namespace

void TBatteryType_Rules::ValidateAndConvert_LifetimeCyclesTable(TBatteryType &, std::string &value)
{
    CheckTableFits("LifetimeCyclesTable", value);
}

void TBatteryType_Rules::ValidateAndConvert_CapacityTable(TBatteryType &, std::string &value)
{
    CheckTableFits("CapacityTable", value);
}

} // namespace model
