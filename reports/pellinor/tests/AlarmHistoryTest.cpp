/*
 * Checks how TAlarmHistory sorts a site's events into battery alarms, system alarms and counts per
 * string and per system alarm type. Each test builds events with the helpers below, hands them to
 * AddEvent() and calls Complete() before it reads a result. Device and string names come from the
 * fixture's lists. Cases in a table get a history of their own, so that no count carries over from
 * one case to the next.
 */
#include "reports/pellinor/uAlarmHistory.h"

#include "KroShare/uKroDateTime.h"
#include "model/events/uCvEvR3302.h"
#include "model/events/uCvEvent.h"
#include "model/inputs/uDeviceInput.h"
#include "model/topology/uStringDetail.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

namespace {

using namespace reports;

// A fixed day keeps the expected times independent of the clock.
const TDateTime Day = EncodeDateTime(2024, 5, 14, 0, 0, 0, 0);

TDateTime At(int hour, int minute = 0)
{
    // A TDateTime counts in days and a day has 1440 minutes: At(9) adds 540 / 1440, which is 0.375
    // of a day.
    return Day + (hour * 60 + minute) / 1440.0;
}

// The defaults describe a critical battery alarm on no string, at ten o'clock, from an R3300. A
// test names just the members that matter to it, and designated initializers must keep the order
// declared here, so moving a member can break the tests that use them.
struct TEventSeed {
    int VeltoAlarmType = 6;
    int Severity = 1;
    int StringNumber = 0;
    int MonoblockNumber = 0;
    int EventTypeID = 1;
    TDateTime Time = At(10);
    int MonitorType = R3300MonitorType;
};

std::unique_ptr<TCvEvent> R3300Event(const TEventSeed &seed)
{
    auto event = TCvEvent::Create();
    event->SetVeltoAlarmTypeId(seed.VeltoAlarmType);
    event->SetSeverity(seed.Severity);
    event->SetStringNumber(seed.StringNumber);
    event->SetMonoblockNumber(seed.MonoblockNumber);
    event->SetEventTypeID(seed.EventTypeID);
    // All three times are the same, so the choice of time column makes no difference unless a test
    // sets them apart afterwards.
    event->SetLocalTime(seed.Time);
    event->SetMonitorTime(seed.Time);
    event->SetEventTime(seed.Time);
    event->SetMonitorType(seed.MonitorType);
    // Ends the filling of the record. Tests that change the event later do so inside a TItemUpdate
    // and close it before AddEvent().
    event->EndUpdate();
    return event;
}

std::unique_ptr<TCvEvR3302> R3302Event(int definition, int veltoAlarmType, int severity = 1, int string = 0)
{
    auto event = TCvEvR3302::Create();
    event->SetAlarmDefinitionId(definition);
    // The same event type for every R3302 event, so where results differ between them, the alarm
    // definition or the type passed in must be the cause.
    event->SetEventTypeID(1013);
    event->SetVeltoAlarmTypeId(veltoAlarmType);
    event->SetSeverity(severity);
    event->SetStringNumber(string);
    event->SetLocalTime(At(9));
    event->SetMonitorType(R3302MonitorType);
    event->EndUpdate();
    return event;
}

// A site of two strings: string 1 named, string 2 named twice (the last
// name counts), string 3 without details; inputs named at each place.
class AlarmHistoryTest : public ::testing::Test {
protected:
    AlarmHistoryTest()
    {
        // Comes before the first record is added. The fixture is built anew for each test, so
        // registration is repeated when several tests run in one process.
        RegisterPellinorClasses();
        const struct {
            int String, Block;
            // String 2, block 5 is given twice, and the tests expect the later name, "Block 2.5".
            // The entry 0/0 names the site's own device; string 2 has no entry for block 0, which
            // the device name test relies on.
            const char *Name;
        } inputs[] = {{0, 0, "Controller"}, {1, 0, "String one"}, {2, 5, "First name"}, {2, 5, "Block 2.5"}};
        for (const auto &seed : inputs) {
            TDeviceInput &input = *FInputs.Add();
            input.SetMBStringNum(seed.String);
            input.SetMBNum(seed.Block);
            input.SetDeviceName(seed.Name);
            input.EndUpdate();
        }
        const struct {
            int String;
            const char *Name;
        } strings[] = {{1, "String 1"}, {2, "Old name"}, {2, "North bank"}};
        for (const auto &seed : strings) {
            TStringDetail &detail = *FStrings.Add();
            detail.SetStringNumber(seed.String);
            detail.SetStringName(seed.Name);
            detail.EndUpdate();
        }
    }

    // The lists stay with the fixture and outlive the history a test holds.
    std::unique_ptr<TAlarmHistory> History(TAlarmHistoryOptions options = {})
    {
        return std::make_unique<TAlarmHistory>(options, FInputs, FStrings);
    }

    TDeviceInputs FInputs;
    TStringDetails FStrings;
};

// Keeps the order of the rows, so comparing the result with an expected list checks their order as
// well as their presence.
std::vector<int> SummaryKeys(const TSystemAlarmHistorySummaries &rows)
{
    std::vector<int> keys;
    for (const TSystemAlarmHistorySummary *row : rows.Records())
        keys.push_back(row->GetAlarmType());
    return keys;
}

TEST_F(AlarmHistoryTest, EachEventIsFiledByItsSystemAlarmType)
{
    // Type 1 becomes a battery alarm only with IncludeStringState. Types 5, 11, 15 and 0 go into
    // neither list, and type 15 stays out even with that option set.
    const struct {
        int VeltoAlarmType;
        bool IncludeStringState;
        bool Battery;
        bool SystemHealth;
    } cases[] = {
        {1, false, false, false}, {1, true, true, false},  {2, false, true, false},  {6, false, true, false},
        {42, false, true, false}, {41, false, true, false}, {19, false, true, false}, {20, false, false, true},
        {30, false, false, true}, {40, false, false, true}, {5, false, false, false}, {11, false, false, false},
        {15, true, false, false}, {0, false, false, false},
    };
    for (const auto &c : cases) {
        auto history = History({.TimestampColumn = 1, .IncludeStringState = c.IncludeStringState});
        history->AddEvent(*R3300Event({.VeltoAlarmType = c.VeltoAlarmType, .StringNumber = 1}));
        history->Complete();
        EXPECT_EQ(history->BatteryAlarms().Count(), c.Battery ? 1 : 0) << "type " << c.VeltoAlarmType;
        EXPECT_EQ(history->SystemAlarms().Count(), c.SystemHealth ? 1 : 0) << "type " << c.VeltoAlarmType;
        // Whatever the type, an event on a string counts for it.
        ASSERT_EQ(history->Summaries().Count(), 1) << "type " << c.VeltoAlarmType;
        EXPECT_EQ(history->Summaries().GetItem(0)->GetAlarms(), 1) << "type " << c.VeltoAlarmType;
    }
}

TEST_F(AlarmHistoryTest, StringsCountTheirEventsBySeverity)
{
    // Severity 1 counts as an alarm, 2 as a warning and 3 as information; 0 and 4 are counted
    // nowhere. The events on strings 0 and -1 must not produce a summary.
    auto history = History();
    const TEventSeed events[] = {
        {.Severity = 1, .StringNumber = 2},  {.Severity = 1, .StringNumber = 2}, {.Severity = 2, .StringNumber = 2},
        {.Severity = 3, .StringNumber = 2},  {.Severity = 0, .StringNumber = 2}, {.Severity = 4, .StringNumber = 2},
        {.Severity = 2, .StringNumber = 3},  {.Severity = 1, .StringNumber = 1}, {.Severity = 1, .StringNumber = 0},
        {.Severity = 1, .StringNumber = -1},
    };
    for (const TEventSeed &seed : events)
        history->AddEvent(*R3300Event(seed));
    history->Complete();

    // String 2 has six events of severities 1, 1, 2, 3, 0 and 4, which gives 2, 1 and 1. The rows
    // are expected by string number although string 1's event is filed after those of 2 and 3;
    // string 3 has no details and so an empty name.
    const struct {
        int Number;
        const char *Name;
        int Alarms, Warnings, Infoes;
    } expected[] = {{1, "String 1", 1, 0, 0}, {2, "North bank", 2, 1, 1}, {3, "", 0, 1, 0}};
    const TAlarmHistorySummaries &summaries = history->Summaries();
    // An assertion rather than an expectation, because the loop below would otherwise index rows
    // that may not exist.
    ASSERT_EQ(summaries.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        const TAlarmHistorySummary &summary = *summaries.GetItem(i);
        EXPECT_EQ(summary.GetAlarmHistorySummaryID(), expected[i].Number);
        EXPECT_EQ(summary.GetStringNumber(), expected[i].Number);
        EXPECT_EQ(summary.GetStringName(), expected[i].Name);
        EXPECT_EQ(summary.GetAlarms(), expected[i].Alarms) << "string " << expected[i].Number;
        EXPECT_EQ(summary.GetWarnings(), expected[i].Warnings) << "string " << expected[i].Number;
        EXPECT_EQ(summary.GetInfoes(), expected[i].Infoes) << "string " << expected[i].Number;
    }
}

TEST_F(AlarmHistoryTest, ABatteryAlarmCarriesTheEventsDetails)
{
    // String 2 with block 5 leads to the device name, severity 2 to the text "Warning".
    auto event = R3300Event({.VeltoAlarmType = 6, .Severity = 2, .StringNumber = 2, .MonoblockNumber = 5,
                             .EventTypeID = 1});
    {
        TItemUpdate bracket(*event);
        event->SetEventSource(7);
        event->SetEventGroup(3);
        event->SetValue("11.82");
    }
    auto history = History();
    history->AddEvent(*event);
    history->Complete();
    ASSERT_EQ(history->BatteryAlarms().Count(), 1);
    const TAlarmHistoryDetail &alarm = *history->BatteryAlarms().GetItem(0);
    EXPECT_EQ(alarm.GetDescription(), "Monoblock Voltage");
    EXPECT_EQ(alarm.GetDeviceName(), "Block 2.5");
    EXPECT_EQ(alarm.GetSeverity(), "Warning");
    EXPECT_EQ(alarm.GetStringNumber(), 2);
    EXPECT_EQ(alarm.GetMonoblockNumber(), 5);
    EXPECT_EQ(alarm.GetSource(), 7);
    EXPECT_EQ(alarm.GetGroup(), 3);
    // The two types are kept apart: this one is the event's alarm type 6, the next its event type
    // 1.
    EXPECT_EQ(alarm.GetVeltoAlarmType(), 6);
    EXPECT_EQ(alarm.GetMonitorAlarmType(), 1);
    EXPECT_EQ(alarm.GetValue(), "11.82");
    EXPECT_EQ(history->MonitorType(), R3300MonitorType);
}

TEST_F(AlarmHistoryTest, SeverityTextsAndDeviceNames)
{
    // Severities 0 to 3 have a text; 4 and -1 give an empty one. A device name needs both string
    // and block to match: 2/0 finds nothing although 2/5 is named. In every case the alarm itself
    // is still listed.
    const struct {
        int Severity;
        int String, Block;
        const char *SeverityText;
        const char *DeviceName;
    } cases[] = {
        {0, 0, 0, "Unknown", "Controller"}, {1, 1, 0, "Critical", "String one"}, {2, 2, 5, "Warning", "Block 2.5"},
        {3, 2, 0, "Info", ""},              {4, 3, 1, "", ""},                   {-1, 1, 0, "", "String one"},
    };
    for (const auto &c : cases) {
        auto history = History();
        history->AddEvent(*R3300Event({.VeltoAlarmType = 4, .Severity = c.Severity, .StringNumber = c.String,
                                       .MonoblockNumber = c.Block}));
        history->Complete();
        ASSERT_EQ(history->BatteryAlarms().Count(), 1);
        EXPECT_EQ(history->BatteryAlarms().GetItem(0)->GetSeverity(), c.SeverityText) << c.Severity;
        EXPECT_EQ(history->BatteryAlarms().GetItem(0)->GetDeviceName(), c.DeviceName) << c.String << "/" << c.Block;
    }
}

TEST_F(AlarmHistoryTest, TheTimeColumnDatesTheAlarms)
{
    // Column 0 takes the local time, 1 the monitor time and 2 the event time; the out-of-range
    // values 7 and -1 fall back to the local time.
    const struct {
        int Column;
        TDateTime Expected;
    } cases[] = {{0, At(8)}, {1, At(9)}, {2, At(10)}, {7, At(8)}, {-1, At(8)}};
    for (const auto &c : cases) {
        auto event = R3300Event({});
        {
            TItemUpdate bracket(*event);
            // Three different hours, so that a wrong column shows up in the result.
            event->SetLocalTime(At(8));
            event->SetMonitorTime(At(9));
            event->SetEventTime(At(10));
        }
        auto history = History({.TimestampColumn = c.Column});
        history->AddEvent(*event);
        history->Complete();
        ASSERT_EQ(history->BatteryAlarms().Count(), 1);
        EXPECT_EQ(history->BatteryAlarms().GetItem(0)->GetTime(), c.Expected) << "column " << c.Column;
    }
}

// Enough alarms that a sort of its own would partition them, not merely
// insert each in turn: three moments, filed out of time order.
TEST_F(AlarmHistoryTest, BatteryAlarmsAreSortedByTimeKeepingTheOrderOfEqualTimes)
{
    auto history = History();
    const TDateTime moments[] = {At(12), At(9), At(15)};
    for (int i = 0; i < 60; ++i) {
        // The moments take turns, twelve, nine and fifteen o'clock for i = 0, 1, 2 and then again,
        // so each gets 20 alarms.
        auto event = R3300Event({.Time = moments[(i * 7) % 3]});
        {
            TItemUpdate bracket(*event);
            // The value records the filing order, which the check on equal times reads back. The
            // nine o'clock alarms must come out as 1, 4, 7 and so on up to 58.
            event->SetValue(std::to_string(i));
        }
        history->AddEvent(*event);
    }
    history->Complete();
    const TAlarmHistoryDetails &alarms = history->BatteryAlarms();
    ASSERT_EQ(alarms.Count(), 60);
    for (int i = 1; i < alarms.Count(); ++i) {
        const TAlarmHistoryDetail &before = *alarms.GetItem(i - 1);
        const TAlarmHistoryDetail &after = *alarms.GetItem(i);
        // Stops at the first pair out of order, since the comparison of filing numbers means
        // something only between equal times.
        ASSERT_LE(before.GetTime().Value, after.GetTime().Value) << "at " << i;
        if (before.GetTime() == after.GetTime()) {
            EXPECT_LT(std::stoi(before.GetValue()), std::stoi(after.GetValue())) << "at " << i;
        }
    }
}

TEST_F(AlarmHistoryTest, AnR3300SiteListsEverySystemAlarmTypeWithItsCount)
{
    auto history = History();
    // Mains failure twice, an e-mail failure once, a system-health event
    // whose type has no row, and a battery alarm.
    for (const int type : {10, 1002, 10, 12})
        history->AddEvent(*R3300Event({.VeltoAlarmType = 20, .EventTypeID = type}));
    // Carries event type 9, the number of the "Memory Error" row, to show that a battery alarm
    // does not raise a system alarm's total.
    history->AddEvent(*R3300Event({.VeltoAlarmType = 6, .EventTypeID = 9}));
    history->Complete();

    // The order matters, as rows are compared by position. Types without an event are listed too,
    // with a total of 0.
    const std::vector<std::pair<int, std::string>> expected = {
        {9, "Memory Error"},         {10, "Mains Failure"},          {5, "Slave Offline"},
        {1002, "Email Failure"},     {1003, "Email-SMS Failure"},    {1008, "Download Error"},
        {1009, "System Name Error"}, {1010, "Mail Error"},           {1011, "Time Synchronization Error"},
        {1012, "Disk Space"},        {4, "Sensor Failure"},
    };
    const TSystemAlarmHistorySummaries &rows = history->SystemSummaries();
    ASSERT_EQ(rows.Count(), static_cast<int>(expected.size()));
    for (int i = 0; i < rows.Count(); ++i) {
        const TSystemAlarmHistorySummary &row = *rows.GetItem(i);
        EXPECT_EQ(row.GetSystemAlarmHistorySummaryID(), expected[i].first);
        EXPECT_EQ(row.GetAlarmType(), expected[i].first);
        EXPECT_EQ(row.GetAlarmTypeDesc(), expected[i].second);
        // Type 10 was filed twice and type 1002 once. Type 9 stays at 0 despite the battery event
        // that bears its number.
        const int total = expected[i].first == 10 ? 2 : expected[i].first == 1002 ? 1 : 0;
        EXPECT_EQ(row.GetTotal(), total) << expected[i].second;
    }
    // The event of type 12 counts here although it has no summary row; the battery alarm does not.
    EXPECT_EQ(history->SystemAlarms().Count(), 4);
}

TEST_F(AlarmHistoryTest, AnR3302SiteFollowsItsAlarmDefinitions)
{
    auto history = History();
    history->AddEvent(*R3302Event(5, 20, 1, 1));  // "String State Unknown", system health
    history->AddEvent(*R3302Event(88, 40));       // "Block Voltage Error", measurement error
    history->AddEvent(*R3302Event(88, 40));
    history->AddEvent(*R3302Event(6, 6, 1, 1));   // a battery alarm
    history->Complete();
    EXPECT_EQ(history->MonitorType(), R3302MonitorType);

    // The expected keys are gathered from the definitions themselves, type by type in the order of
    // SystemHealthAlarmTypes(), so the test follows the table when definitions are added.
    TIntegerList ids;
    const TR3302AlarmDefinitions definitions;
    for (const int type : SystemHealthAlarmTypes())
        definitions.ListAlarmTypes(type, ids);
    std::vector<int> expected;
    for (int i = 0; i < ids.Count(); ++i)
        expected.push_back(ids.Get(i));
    const std::vector<int> keys = SummaryKeys(history->SystemSummaries());
    ASSERT_EQ(keys, expected);
    // Measurement errors come first, before any system alarm of the table.
    EXPECT_EQ(keys.front(), 88);
    const TSystemAlarmHistorySummaries &rows = history->SystemSummaries();
    EXPECT_EQ(rows.GetItemByPrimaryKey(88)->GetAlarmTypeDesc(), "Block Voltage Error");
    // The rows are keyed by definition number, so both events of definition 88 fall into one row.
    // Definition 78 had no event and is still listed, with 0.
    EXPECT_EQ(rows.GetItemByPrimaryKey(88)->GetTotal(), 2);
    EXPECT_EQ(rows.GetItemByPrimaryKey(5)->GetTotal(), 1);
    EXPECT_EQ(rows.GetItemByPrimaryKey(78)->GetTotal(), 0);

    ASSERT_EQ(history->BatteryAlarms().Count(), 1);
    // Text and number come from definition 6, not from the event type, which is 1013 for this
    // event.
    EXPECT_EQ(history->BatteryAlarms().GetItem(0)->GetDescription(), "Block Charge Voltage High");
    EXPECT_EQ(history->BatteryAlarms().GetItem(0)->GetMonitorAlarmType(), 6);
    // Both events on string 1 count, the system-health one as well as the battery alarm.
    EXPECT_EQ(history->Summaries().GetItemByPrimaryKey(1)->GetAlarms(), 2);
}

TEST_F(AlarmHistoryTest, WithoutEventsOrWithAnUnknownModelNothingIsListed)
{
    auto empty = History();
    // Complete() has to work with no event added. The monitor type comes from the events, so it
    // stays unknown here.
    empty->Complete();
    EXPECT_EQ(empty->MonitorType(), UnknownMonitorType);
    EXPECT_EQ(empty->SystemSummaries().Count(), 0);
    EXPECT_EQ(empty->BatteryAlarms().Count(), 0);
    EXPECT_EQ(empty->Summaries().Count(), 0);

    auto unknown = History();
    // Monitor type 0 stands for a model that is not known. The system-health event then gets no
    // summary row, since there is no list of types to choose from.
    unknown->AddEvent(*R3300Event({.VeltoAlarmType = 20, .EventTypeID = 10, .MonitorType = 0}));
    unknown->AddEvent(*R3300Event({.VeltoAlarmType = 6, .EventTypeID = 1, .MonitorType = 0}));
    unknown->Complete();
    EXPECT_EQ(unknown->SystemSummaries().Count(), 0);
    // The battery alarm is still listed, but with an empty description and -1 as its monitor alarm
    // type, although the event has type 1.
    ASSERT_EQ(unknown->BatteryAlarms().Count(), 1);
    EXPECT_EQ(unknown->BatteryAlarms().GetItem(0)->GetDescription(), "");
    EXPECT_EQ(unknown->BatteryAlarms().GetItem(0)->GetMonitorAlarmType(), -1);
}

} // namespace
