#include "model/measurements/uDischargeCount.h"

KRO_ITEM_IMPLEMENTATION(TDischargeCount, TDischargeCount_RulesBase, "DischargeCount", "DischargeCountID", 1,
                        TDischargeCount_FIELDS)
