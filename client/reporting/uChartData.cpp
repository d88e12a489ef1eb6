/*
 * Expands the item implementation macro for TChartData with its rules and field list.
 */
#include "client/reporting/uChartData.h"

KRO_ITEM_IMPLEMENTATION(TChartData, TChartData_Rules, "ChartData", "ChartDataID", 1, TChartData_FIELDS)
