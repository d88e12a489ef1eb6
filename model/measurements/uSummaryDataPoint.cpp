/*
 * Builds the item implementation of the summary point from its field list, with object version 1.
 */
#include "model/measurements/uSummaryDataPoint.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TSummaryDataPoint, TSummaryDataPoint_RulesBase, "SummaryDataPoint", "SummaryDataPointID", 1,
                        TSummaryDataPoint_FIELDS)

} // namespace model
