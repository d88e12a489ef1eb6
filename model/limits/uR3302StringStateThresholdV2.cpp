#include "model/limits/uR3302StringStateThresholdV2.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TR3302StringStateThresholdV2, TR3302StringStateThresholdV2_RulesBase,
                        "R3302StringStateThresholdV2", "R3302StringStateThresholdV2ID", 1,
                        TR3302StringStateThresholdV2_FIELDS)

} // namespace model
