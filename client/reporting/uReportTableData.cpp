#include "client/reporting/uReportTableData.h"

KRO_ITEM_IMPLEMENTATION(TReportTableData, TReportTableData_Rules, "ReportTableData", "ReportTableDataID", 1,
                        TReportTableData_FIELDS)
