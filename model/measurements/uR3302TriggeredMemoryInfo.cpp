/*
 * Implements the record of a triggered log from its field list, at object version 1.
 */
#include "model/measurements/uR3302TriggeredMemoryInfo.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TR3302TriggeredMemoryInfo, TR3302TriggeredMemoryInfo_RulesBase, "R3302TriggeredMemoryInfo",
                        "R3302TriggeredMemoryInfoID", 1, TR3302TriggeredMemoryInfo_FIELDS)

} // namespace model
