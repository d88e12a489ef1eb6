/*
 * Expands the shared field list into the test-summary class's out-of-line definitions.
 */
#include "reports/tembrook/uTestSummaryData.h"

namespace reports {

KRO_ITEM_IMPLEMENTATION(TTestSummaryData, TTestSummaryData_Rules, "TestSummaryData", "TestSummaryDataID", 1,
                        TTestSummaryData_FIELDS)

} // namespace reports
