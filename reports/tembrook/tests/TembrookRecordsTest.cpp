/*
 * Checks the report's own record classes in memory, without a database: how they are found by
 * name, how their setters cut texts and track changes, and how a list of activities sorts. The
 * suite registers the classes once, and the tests then create rows directly or through an owning
 * list. After setting fields they call EndUpdate, before state, values or order are compared.
 */
#include "reports/tembrook/uDataPointWithLimits.h"
#include "reports/tembrook/uDischargeActivity.h"
#include "reports/tembrook/uTembrookClasses.h"
#include "reports/tembrook/uTestSummaryData.h"

#include "KroShare/uKroDateTime.h"
#include "model/measurements/uDataPointWithLimit.h"

#include <gtest/gtest.h>

using namespace kroshare;
using namespace model;

namespace reports {
namespace {

class TembrookRecords : public ::testing::Test {
protected:
    // Runs once before the first test, so the lookups by tag name find the classes whichever test
    // is run alone.
    static void SetUpTestSuite() { RegisterTembrookClasses(); }
};

TEST_F(TembrookRecords, ClassesAreFoundByTheirNamesAndTheModelKeepsTheSharedCompactTag)
{
    const struct {
        TItemClass Class;
        const char *TagName, *PrimaryField;
        int Version;
    } cases[] = {
        {&TDischargeActivity::StaticClass(), "DischargeActivity", "DischargeActivityID", 0},
        {&TDataPointWithLimits::StaticClass(), "DataPointWithLimits", "DataPointWithLimitsID", 1},
        {&TTestSummaryData::StaticClass(), "TestSummaryData", "TestSummaryDataID", 1},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.TagName);
        EXPECT_EQ(test.Class->TagName(), test.TagName);
        EXPECT_EQ(test.Class->PrimaryField(), test.PrimaryField);
        EXPECT_EQ(test.Class->ObjectVersion(), test.Version);
        EXPECT_EQ(ItemClassByTagName(test.TagName), test.Class);
        EXPECT_EQ(test.Class->Create()->GetDisplayName(), test.TagName);
    }
    // Both the plural class here and the model's singular TDataPointWithLimit shorten to
    // "DaPoWiLi". The lookup has to keep returning the model's class after registration, or
    // records stored under that tag would be read as the wrong type.
    EXPECT_EQ(TDataPointWithLimits::StaticClass().CompactTagName(), "DaPoWiLi");
    EXPECT_EQ(ItemClassByCompactTagName("DaPoWiLi"), &TDataPointWithLimit::StaticClass());
}

TEST_F(TembrookRecords, TextsAreCutAndAnEqualValueChangesNothing)
{
    auto row = TTestSummaryData::Create();
    // Each text is longer than its field: 12 characters are cut to 10, 60 to 50, 45 to 40 and 25
    // to 20.
    row->SetPass("ABCDEFGHIJKL");
    row->SetRemarks(std::string(60, 'r'));
    row->SetSiteName(std::string(45, 's'));
    row->SetPeriod(std::string(25, 'p'));
    row->EndUpdate();
    EXPECT_EQ(row->GetPass(), "ABCDEFGHIJ");
    EXPECT_EQ(row->GetRemarks().size(), 50U);
    EXPECT_EQ(row->GetSiteName().size(), 40U);
    EXPECT_EQ(row->GetPeriod().size(), 20U);

    TDischargeActivities activities;
    TDischargeActivity &activity = *activities.Add();
    const TDateTime start = EncodeDateTime(2026, 3, 2, 10, 0, 0, 0);
    activity.SetStartTime(start);
    activity.EndUpdate();
    // Puts the new record into the state of an unchanged stored one, so that the next two setters
    // show whether they mark it as modified.
    activity.ForceState(isPersistent);
    activity.SetStartTime(start);
    EXPECT_EQ(activity.State(), isPersistent);
    // A TDateTime counts days, so this is the same time one day later and a real change.
    activity.SetStartTime(start + 1);
    EXPECT_EQ(activity.State(), isPersistentModified);
    EXPECT_EQ(activity.LastModifiedFieldName(), "StartTime");
}

TEST_F(TembrookRecords, ActivitiesSortByControllerStartAndString)
{
    TDischargeActivities activities;
    const TDateTime day = EncodeDateTime(2026, 3, 2, 0, 0, 0, 0);
    const struct {
        int R3300, String;
        double Start;
    } rows[] = {{2, 1, 0}, {1, 2, 1}, {1, 1, 1}, {1, 3, 0}};
    for (const auto &row : rows) {
        TDischargeActivity &activity = *activities.Add();
        activity.SetR3300ID(row.R3300);
        activity.SetStringNumber(row.String);
        activity.SetStartTime(day + row.Start);
        activity.EndUpdate();
    }
    // The keys apply from left to right. Controller 1 comes first; its string 3 starts a day
    // earlier and so precedes strings 1 and 2, whose equal start is settled by the string number.
    // Controller 2 is last despite its early start.
    activities.SetSortFields("R3300ID, StartTime, StringNumber");
    activities.Sort();
    std::vector<std::pair<int, int>> order;
    for (const TDischargeActivity *activity : activities.Records())
        order.emplace_back(activity->GetR3300ID(), activity->GetStringNumber());
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{1, 3}, {1, 1}, {1, 2}, {2, 1}}));
}

} // namespace
} // namespace reports
