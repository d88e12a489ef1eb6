#include "model/limits/uR3302StringStateThreshold.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TR3302StringStateThreshold, TR3302StringStateThreshold_RulesBase,
                        "R3302StringStateThreshold", "R3302StringStateThresholdID", 1,
                        TR3302StringStateThreshold_FIELDS)

} // namespace model
