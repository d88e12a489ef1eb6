#include "client/reporting/uReportTableColumn.h"

KRO_ITEM_IMPLEMENTATION(TReportTableColumn, TReportTableColumn_Rules, "ReportTableColumn", "ReportTableColumnID",
                        1, TReportTableColumn_FIELDS)
