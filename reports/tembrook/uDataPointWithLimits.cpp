/*
 * Generates the item code of the time-series point record from its field list.
 */
#include "reports/tembrook/uDataPointWithLimits.h"

namespace reports {

KRO_ITEM_IMPLEMENTATION(TDataPointWithLimits, TDataPointWithLimits_Rules, "DataPointWithLimits",
                        "DataPointWithLimitsID", 1, TDataPointWithLimits_FIELDS)

} // namespace reports
