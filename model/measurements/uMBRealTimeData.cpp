/*
 * Implements the live-value record, keyed by MBRealTimeDataID, at object version 1.
 */
#include "model/measurements/uMBRealTimeData.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TMBRealTimeData, TMBRealTimeData_RulesBase, "MBRealTimeData", "MBRealTimeDataID", 1,
                        TMBRealTimeData_FIELDS)

} // namespace model
