#include "model/measurements/uMonoblockRTData.h"

KRO_ITEM_IMPLEMENTATION(TMonoblockRTData, TMonoblockRTData_RulesBase, "MonoblockRTData", "MonoblockRTDataID", 1,
                        TMonoblockRTData_FIELDS)
