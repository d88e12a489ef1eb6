/*
 * Implements the live monoblock record, keyed by MonoblockRTDataID, at object version 1.
 */
#include "model/measurements/uMonoblockRTData.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TMonoblockRTData, TMonoblockRTData_RulesBase, "MonoblockRTData", "MonoblockRTDataID", 1,
                        TMonoblockRTData_FIELDS)

} // namespace model
