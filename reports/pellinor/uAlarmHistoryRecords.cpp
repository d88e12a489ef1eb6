/*
 * Defines the members behind the alarm history's three record classes, generated from the field
 * lists in the header, and registers their lists together with the shared classes the report
 * reads.
 */
#include "reports/pellinor/uAlarmHistoryRecords.h"

#include "KroShare/uKroFrameworkClasses.h"
#include "model/uModelClasses.h"
#include "server/uServerClasses.h"

using namespace kroshare;
using namespace model;
using namespace server;

// The field list passed here is the one the class was declared with, so a field is added in the
// header's list alone.
KRO_ITEM_IMPLEMENTATION(TAlarmHistoryDetail, TAlarmHistoryDetail_Rules, "AlarmHistoryDetail", "AlarmHistoryDetailID",
                        0, TAlarmHistoryDetail_FIELDS)
KRO_ITEM_IMPLEMENTATION(TAlarmHistorySummary, TAlarmHistorySummary_Rules, "AlarmHistorySummary",
                        "AlarmHistorySummaryID", 0, TAlarmHistorySummary_FIELDS)
KRO_ITEM_IMPLEMENTATION(TSystemAlarmHistorySummary, TSystemAlarmHistorySummary_Rules, "SystemAlarmHistorySummary",
                        "SystemAlarmHistorySummaryID", 0, TSystemAlarmHistorySummary_FIELDS)

void RegisterPellinorClasses()
{
    // Shared classes go first, this report's own three lists last.
    RegisterFrameworkClasses();
    RegisterModelClasses();
    RegisterServerClasses();
    TAlarmHistoryDetails::Register();
    TAlarmHistorySummaries::Register();
    TSystemAlarmHistorySummaries::Register();
}
