/*
 * Checks the dashboard and reading status records, from their layouts and place among the stored
 * classes to the two lists with logic of their own. A dashboard status owns its list of string
 * statuses and fills it with copies on assignment. The reading status results collect findings
 * over numbered passes: each pass is first accumulated into the kept list, then what it did not
 * confirm is dropped. The helpers build findings and run that cycle, and the tests compare which
 * readings are left and what they hold.
 */
#include "KroShare/uDBVersion.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "model/jobs/uExportJob.h"
#include "model/measurements/uDashboardStatus.h"
#include "model/measurements/uDashboardStringStatus.h"
#include "model/measurements/uReadingStatusDailyLog.h"
#include "model/measurements/uReadingStatusPermanentLog.h"
#include "model/measurements/uReadingStatusResult.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "testing/uClassLayout.h"
#include "testing/uRecordRoundTrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

using namespace kroshare;
using namespace model;

namespace {

// The two logs look alike but are not interchangeable: the daily one stores ReadingValue as Single
// and its time as LogDateTime, the permanent one uses Double and LogDate.
const TClassLayout DashboardLayouts[] = {
    {&TDashboardStatus::StaticClass(), "TDashboardStatus", "DashboardStatus", "DashboardStatusID", 1,
     "DashboardStatusID:Integer R3300ID:Integer SiteName:string32 SiteLocation:Integer SystemStatus:string32 "
     "AlarmStatus:string32 SummaryStatus:string32 MaintenanceStatus:string32 StringCount:Integer "
     "StringStatuses:TDashboardStringStatuses AlarmStatusLastUpdate:TDateTime AlarmStatusLastChange:TDateTime"},
    {&TDashboardStringStatus::StaticClass(), "TDashboardStringStatus", "DashboardStringStatus",
     "DashboardStringStatusID", 1,
     "DashboardStringStatusID:Integer StringNumber:Integer StringName:string64 StringStatus:string32 "
     "StringLastUpdate:TDateTime StringLastChange:TDateTime"},
    {&TReadingStatusResult::StaticClass(), "TReadingStatusResult", "ReadingStatusResult", "ReadingStatusResultID", 1,
     "ReadingStatusResultID:Integer R3300ID:Integer StringNumber:Integer MonoblockNumber:Integer "
     "ReadingValue:Single LowLimit:Single HighLimit:Single ReadingType:Integer StringMode:string64 Count:Integer "
     "RecordedTimestamp:TDateTime MonitorTimestamp:TDateTime"},
    {&TReadingStatusDailyLog::StaticClass(), "TReadingStatusDailyLog", "ReadingStatusDailyLog",
     "ReadingStatusDailyLogID", 21,
     "ReadingStatusDailyLogID:Integer R3300ID:Integer StringNumber:Integer ReadingValue:Single "
     "ReadingType:Integer LowLimit:Single HighLimit:Single MBNumber:Integer StringState:string100 "
     "LogDateTime:TDateTime"},
    {&TReadingStatusPermanentLog::StaticClass(), "TReadingStatusPermanentLog", "ReadingStatusPermanentLog",
     "ReadingStatusPermanentLogID", 21,
     "ReadingStatusPermanentLogID:Integer R3300ID:Integer StringNumber:Integer ReadingValue:Double "
     "ReadingType:Integer LowLimit:Single HighLimit:Single MBNumber:Integer LogDate:TDateTime "
     "StringState:string100"},
};

// The string number serves as the primary key too, so a test can look up string 2 with
// GetItemByPrimaryKey(2).
void AddStringStatus(TDashboardStringStatuses &list, int stringNumber, const std::string &status)
{
    TDashboardStringStatus *record = list.Add();
    record->SetDashboardStringStatusID(stringNumber);
    record->SetStringNumber(stringNumber);
    record->SetStringStatus(status);
    record->EndUpdate();
}

// One reading found out of limits, as the check reports it.
struct TFinding {
    // The four integers say which reading is meant, and ReadingValue is what was measured.
    int R3300ID, StringNumber, MonoblockNumber, ReadingType;
    float ReadingValue;
};

using TReading = std::tuple<int, int, int, int>;

// Leaves the value out on purpose of comparison: 10.2 in one pass and 9.9 in the next are the same
// reading when controller, string, monoblock and type agree.
TReading ReadingOf(const TFinding &f)
{
    return {f.R3300ID, f.StringNumber, f.MonoblockNumber, f.ReadingType};
}

// Limits, mode and time are the same for all findings, so records differ only in the fields of
// TFinding. The list makes each record itself through Add, and the caller just fills it.
void Fill(TReadingStatusResults &pass, const std::vector<TFinding> &findings)
{
    for (const TFinding &f : findings) {
        TReadingStatusResult *result = pass.Add();
        result->SetR3300ID(f.R3300ID);
        result->SetStringNumber(f.StringNumber);
        result->SetMonoblockNumber(f.MonoblockNumber);
        result->SetReadingType(f.ReadingType);
        result->SetReadingValue(f.ReadingValue);
        result->SetLowLimit(11.0f);
        result->SetHighLimit(14.0f);
        result->SetStringMode("Float");
        result->SetRecordedTimestamp(TDateTime(45000.25));
        result->EndUpdate();
    }
}

// Runs the passes; answers the readings kept after each, checking that each
// kept finding counts every pass so far.
std::vector<std::vector<TReading>> RunPasses(TReadingStatusResults &kept,
                                             const std::vector<std::vector<TFinding>> &passes)
{
    std::vector<std::vector<TReading>> survivors;
    // Passes are numbered from 1, because the number is also the count a reading must have reached
    // to stay. The vector index is therefore one less.
    for (int pass = 1; pass <= static_cast<int>(passes.size()); ++pass) {
        // Lives for one round only. What AccumulatePass keeps must not point into this list, since
        // its records are gone when the next pass starts.
        TReadingStatusResults found;
        Fill(found, passes[static_cast<std::size_t>(pass - 1)]);
        // Accumulate first, then drop. In pass 3 a reading found each time goes from 2 to 3 and
        // stays, while one missed stays at 2 and is removed. The other way round, readings would
        // be judged before this pass had counted them.
        kept.AccumulatePass(found, pass);
        kept.DropUnconfirmed(pass);
        std::vector<TReading> readings;
        for (const TReadingStatusResult *result : kept.Records()) {
            // Also catches a reading counted twice within one pass, which would stand at 2 after
            // the first.
            EXPECT_EQ(result->GetCount(), pass);
            readings.emplace_back(result->GetR3300ID(), result->GetStringNumber(), result->GetMonoblockNumber(),
                                  result->GetReadingType());
        }
        survivors.push_back(readings);
    }
    return survivors;
}

} // namespace

TEST(DashboardRecords, ClassesAnswerTheirLayoutAndTravelAsRecordXml)
{
    ExpectClassLayouts(DashboardLayouts);
    ExpectStringFieldsCut(DashboardLayouts);
    ExpectRegisteredByEveryName(DashboardLayouts, [] {
        RegisterFrameworkClasses();
        RegisterModelClasses();
    });
    for (TItemClass transferred : {&TDashboardStatus::StaticClass(), &TDashboardStringStatus::StaticClass(),
                                   &TReadingStatusResult::StaticClass()})
        ExpectXmlRoundTrip(transferred);
}

// The logs are the 72nd and 73rd stored classes: after TDBVersion (63) and
// before TExportJob (74).
TEST(DashboardRecords, LogsTakeTheirPlaceInThePersistedClassOrder)
{
    const TItemClassList &classes = PersistedClasses();
    // Gives the position in the list, or the list's size when the class is not in it. That is why
    // the daily log's position is first asserted to be below the size.
    const auto at = [&](const TItemClassInfo &itemClass) {
        return std::find(classes.begin(), classes.end(), &itemClass) - classes.begin();
    };
    const auto daily = at(TReadingStatusDailyLog::StaticClass());
    ASSERT_LT(daily, static_cast<std::ptrdiff_t>(classes.size()));
    // The logs must be direct neighbours in this order, while the checks below only ask for one
    // class somewhere before them and one somewhere after.
    EXPECT_EQ(at(TReadingStatusPermanentLog::StaticClass()), daily + 1);
    EXPECT_LT(at(TDBVersion::StaticClass()), daily);
    EXPECT_GT(at(TExportJob::StaticClass()), daily + 1);
}

TEST(DashboardRecords, StatusOwnsItsStringStatusesAndCopiesAnAssignedList)
{
    auto status = TDashboardStatus::Create();
    EXPECT_EQ(status->GetStringStatuses().Owner(), status.get());
    status->SetDashboardStatusID(4);
    status->SetR3300ID(4);
    status->EndUpdate();

    TDashboardStringStatuses three;
    AddStringStatus(three, 1, "Okay");
    AddStringStatus(three, 2, "Alarm");
    AddStringStatus(three, 3, "Unknown");
    // Put into the status's own list so that there is something to replace. After the assignment
    // key 7 must be gone, which shows that the new list does not merge with the old one.
    AddStringStatus(status->GetStringStatuses(), 7, "Warning");

    // The first round replaces a record with a different key, the second assigns the same three
    // keys over their own copies. Both must end with three records and mark the field as modified.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "new records" : "the same records again");
        // Clears the mark of the round before, so that IsModified answers for this assignment.
        status->ForceState(isPersistent);
        status->SetStringStatuses(three);
        EXPECT_TRUE(status->IsModified("StringStatuses"));
        const TDashboardStringStatuses &owned = status->GetStringStatuses();
        ASSERT_EQ(owned.Count(), 3);
        EXPECT_EQ(owned.GetItemByPrimaryKey(7), nullptr);
        for (int i = 0; i < 3; ++i) {
            // Compares addresses: the status needs records of its own, because the given list
            // keeps and later destroys its own.
            EXPECT_NE(owned.GetItem(i), three.GetItem(i)) << "copies, not the given records";
            EXPECT_EQ(owned.GetItem(i)->GetStringStatus(), three.GetItem(i)->GetStringStatus());
        }
        EXPECT_EQ(owned.GetItemByPrimaryKey(2)->GetStringStatus(), "Alarm");
    }
}

// Only findings that every pass of the check finds again survive, each
// counting the passes once.
TEST(DashboardRecords, FindingsSurviveOnlyWhenEveryPassFindsThemAgain)
{
    // This and the next finding differ in the value alone, so the second pass must count towards
    // the record made in the first.
    const TFinding everyPass{4, 1, 7, 1, 10.2f};
    const TFinding everyPassLater{4, 1, 7, 1, 9.9f};
    const TFinding notInPass3{4, 1, 8, 1, 10.4f};
    const TFinding firstInPass2{4, 1, 9, 1, 10.1f};
    // A faulty monoblock that is also below its voltage limit: the same
    // reading twice in one pass.
    const TFinding faulty{4, 1, 12, 1, -1000000.0f};
    const TFinding faultyLow{4, 1, 12, 1, 0.0f};
    // The same monoblock with another reading type, on another string, of
    // another controller: each a reading of its own.
    const TFinding ohmic{4, 1, 7, 5, 5600.0f};
    const TFinding otherString{4, 2, 7, 1, 10.3f};
    const TFinding otherController{5, 1, 7, 1, 10.3f};

    TReadingStatusResults kept;
    // notInPass3 reaches a count of 2 and falls out in the third pass, and otherString falls out
    // in the second. firstInPass2 is found twice but is never taken. The last pass names faultyLow
    // before faulty, so the order of the two must not matter.
    const auto survivors = RunPasses(kept, {
        {everyPass, notInPass3, faulty, faultyLow, ohmic, otherString, otherController},
        {everyPassLater, notInPass3, firstInPass2, faulty, faultyLow, ohmic, otherController},
        {everyPass, firstInPass2, faultyLow, faulty, ohmic, otherController},
    });
    ASSERT_EQ(survivors.size(), 3u);
    // Seven findings leave six readings, since faulty and faultyLow are one. The kept order is
    // that of the first pass, and later drops close the gaps without reordering.
    EXPECT_EQ(survivors[0], (std::vector<TReading>{ReadingOf(everyPass), ReadingOf(notInPass3), ReadingOf(faulty),
                                                   ReadingOf(ohmic), ReadingOf(otherString),
                                                   ReadingOf(otherController)}));
    EXPECT_EQ(survivors[1], (std::vector<TReading>{ReadingOf(everyPass), ReadingOf(notInPass3), ReadingOf(faulty),
                                                   ReadingOf(ohmic), ReadingOf(otherController)}));
    EXPECT_EQ(survivors[2], (std::vector<TReading>{ReadingOf(everyPass), ReadingOf(faulty), ReadingOf(ohmic),
                                                   ReadingOf(otherController)}));

    // A kept finding keeps what the first pass found.
    const TReadingStatusResult *first = kept.GetItem(0);
    // Still 10.2, although pass 2 brought 9.9: a later pass raises the count and leaves the rest
    // of the record alone.
    EXPECT_EQ(first->GetReadingValue(), 10.2f);
    EXPECT_EQ(first->GetStringMode(), "Float");
    EXPECT_EQ(first->GetRecordedTimestamp(), TDateTime(45000.25));
    EXPECT_FALSE(first->Updating());
    // Index 1 is the faulty monoblock now that notInPass3 is gone. Of its two findings in the
    // first pass, the earlier one gave the value, so it is -1000000 and not 0.
    EXPECT_EQ(kept.GetItem(1)->GetReadingValue(), -1000000.0f);
}

TEST(DashboardRecords, NothingFoundInTheFirstPassLeavesNothing)
{
    TReadingStatusResults kept;
    // The reading turns up in pass 2 for the first time and must not be taken, since it can no
    // longer have been found in every pass.
    const auto survivors = RunPasses(kept, {{}, {{4, 1, 7, 1, 10.2f}}});
    EXPECT_TRUE(survivors[0].empty());
    EXPECT_TRUE(survivors[1].empty());

    // A later pass does not take a reading that the first pass missed.
    TReadingStatusResults later;
    Fill(later, {{4, 1, 7, 1, 10.2f}});
    // Called without DropUnconfirmed, so the empty list shows that AccumulatePass itself leaves
    // the reading out, rather than adding it for the drop to remove.
    kept.AccumulatePass(later, 3);
    EXPECT_EQ(kept.Count(), 0);
}
