/*
 * Registers the R3302 battery settings record with base rules and its key.
 */
#include "model/sites/uR3302BatteryInfo.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TR3302BatteryInfo, TR3302BatteryInfo_RulesBase, "R3302BatteryInfo", "R3302BatteryInfoID",
                        1, TR3302BatteryInfo_FIELDS)

} // namespace model
