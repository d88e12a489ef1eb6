/*
 * Checks how the next auto-clear time is worked out from a schedule text, and how alarm events are
 * matched and moved between states in the database. The schedule cases are table rows run through
 * one parameterised test. The event tests build an alarm in memory as the controller would report
 * it, store variants of it, and look for the stored counterpart or save the alarm through its
 * states. The fake clock stands still unless a test sets it, so stored times can be compared with
 * computed ones.
 */
#include "server/alarms/uAutoClearSchedule.h"
#include "server/alarms/uR3300AlarmEvents.h"

#include "KroShare/uKroClock.h"
#include "model/events/uCvEvMBVoltage.h"
#include "server/engine/tests/QueryDatabase.h"
#include "testing/uStoredRecord.h"
#include "server/engine/uGlobalDataCache.h"
#include "server/engine/uVeltoServerEngine.h"
#include "testing/uFakeClock.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

using namespace kroshare;
using namespace model;
using namespace server;

using namespace std::chrono;

namespace {

// Name becomes the suffix of the generated test's name, so it has to be unique among the rows and
// hold only letters, digits and underscores.
struct TScheduleCase {
    const char *Name;
    TDateTime Now;
    const char *Schedule;
    int DayOfWeek;
    TDateTime Expected;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// TScheduleCase; without it a failure would print the row's raw bytes.
void PrintTo(const TScheduleCase &c, std::ostream *os)
{
    *os << c.Name;
}

class AutoClearSchedule : public testing::TestWithParam<TScheduleCase> {};

TEST_P(AutoClearSchedule, NextRun)
{
    const TScheduleCase &c = GetParam();
    // The run time is 13:00 in every row; the daily and weekly rows expect 12:59:59.999, one
    // millisecond before it.
    const TDateTime next = CalculateNextAutoClearTime(c.Now, c.Schedule, EncodeTime(13, 0, 0, 0), c.DayOfWeek);
    // Comparing the texts checks down to the millisecond and shows readable dates on failure.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", next), FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", c.Expected));
}

// 18 December 2024 was a Wednesday; with day 2 the weekly run falls on a
// Wednesday too.
const TDateTime Wednesday = EncodeDateTime(2024, 12, 18, 10, 4, 30, 0);

// Rapid runs on multiples of 3 minutes: 10:04:30 gives 10:06, 10:06 itself stays, and a
// millisecond more gives 10:09. Daily goes to the next day although 13:00 is still ahead. Days
// count from Monday as 0, and the weekly rows land in the following Monday-to-Sunday week: from
// Monday the 16th, day 2 gives the 25th and not the 18th, while from Sunday the 22nd, day 0 gives
// the very next day.
INSTANTIATE_TEST_SUITE_P(
    , AutoClearSchedule,
    testing::Values(
        TScheduleCase{"Rapid", Wednesday, "rapid", 0, EncodeDateTime(2024, 12, 18, 10, 6, 0, 0)},
        TScheduleCase{"RapidOnAMultipleStays", EncodeDateTime(2024, 12, 18, 10, 6, 0, 0), "rapid", 0,
                      EncodeDateTime(2024, 12, 18, 10, 6, 0, 0)},
        TScheduleCase{"RapidOneMillisecondLater", EncodeDateTime(2024, 12, 18, 10, 6, 0, 1), "rapid", 0,
                      EncodeDateTime(2024, 12, 18, 10, 9, 0, 0)},
        TScheduleCase{"Hourly", Wednesday, "hourly", 0, EncodeDateTime(2024, 12, 18, 11, 0, 0, 0)},
        TScheduleCase{"AnyOtherTextQuarterHourly", Wednesday, "monthly", 0, EncodeDateTime(2024, 12, 18, 10, 15, 0, 0)},
        TScheduleCase{"Daily", Wednesday, "daily", 0, EncodeDateTime(2024, 12, 19, 12, 59, 59, 999)},
        TScheduleCase{"WeeklyDayTwo", Wednesday, "weekly", 2, EncodeDateTime(2024, 12, 25, 12, 59, 59, 999)},
        TScheduleCase{"WeeklyFromSunday", EncodeDateTime(2024, 12, 22, 23, 0, 0, 0), "weekly", 0,
                      EncodeDateTime(2024, 12, 23, 12, 59, 59, 999)},
        TScheduleCase{"WeeklyFromMonday", EncodeDateTime(2024, 12, 16, 0, 0, 0, 0), "weekly", 2,
                      EncodeDateTime(2024, 12, 25, 12, 59, 59, 999)}),
    [](const testing::TestParamInfo<TScheduleCase> &info) { return info.param.Name; });

const auto Start = sys_days{2024y / 3 / 5} + 10h;

class R3300AlarmEvents : public QueryDatabase {
protected:
    // A monoblock-voltage alarm of controller 5 as the controller reports it.
    static std::unique_ptr<TCvEvMBVoltage> Alarm(const std::function<void(TCvEvMBVoltage &)> &more = {})
    {
        auto event = TCvEvMBVoltage::Create();
        event->SetR3300ID(5);
        event->SetEventTypeID(3);
        event->SetMonitorType(1);
        event->SetEventTime(EncodeDateTime(2024, 3, 5, 9, 0, 0, 0));
        event->SetChainIndex(2);
        event->SetMBIndex(7);
        event->SetMaxLimit(13.8F);
        event->SetValue("12.1");
        // Runs after the defaults so that a test can override any of them, and before EndUpdate so
        // that its changes belong to the same update.
        if (more)
            more(*event);
        event->EndUpdate();
        return event;
    }

    // The alarm stored in the mode, changed by `more`; answers its key.
    static int Stored(const std::string &mode, const std::function<void(TCvEvMBVoltage &)> &more = {})
    {
        // The leading :: is needed because this member function hides the global template of the
        // same name.
        return ::Stored<TCvEvMBVoltage>([&](TCvEvMBVoltage &event) {
            event.Assign(*Alarm(more));
            event.AppendState(mode, EncodeDateTime(2024, 3, 5, 9, 0, 1, 0));
        });
    }

    // Reads FIgnore at each call, so a test can change the ignored fields between two lookups.
    std::unique_ptr<TCvEvent> Twin(const TCvEvent &event, const std::string &mode)
    {
        return GetEventFromDatabase(FEngine, event, mode, FIgnore);
    }

    // The engine takes the cache and the services, so both must be declared before it; members are
    // built in this order and destroyed in reverse.
    TFakeClock FClock{Start};
    const TServerServices FServices{ServerParameters()};
    TGlobalDataCache FCache;
    TVeltoServerEngine FEngine{FCache, FServices};
    TEventTypeIgnore FIgnore{};
};

// The stored twin differs in its key, times, value and states only; any
// other field, a limit among them, makes another alarm.
TEST_F(R3300AlarmEvents, TheTwinIsTheFirstEqualEventOfTheModeWithItsStates)
{
    // Four candidates: the first differs in its limit (14.0 against 13.8), the second in its mode,
    // and the last equals the report exactly. The third must win because it was stored before the
    // last, even though its times, value and note differ.
    Stored("A  ", [](TCvEvMBVoltage &e) { e.SetMaxLimit(14.0F); });
    Stored("P  ");
    const int twin = Stored("A  ", [](TCvEvMBVoltage &e) {
        e.SetEventTime(EncodeDateTime(2024, 3, 4, 0, 0, 0, 0));
        e.SetLocalTime(EncodeDateTime(2024, 3, 4, 0, 0, 0, 0));
        e.SetValue("11.9");
        e.SetNoteID(3);
    });
    Stored("A  ");

    const auto reported = Alarm();
    const std::unique_ptr<TCvEvent> found = Twin(*reported, "A  ");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetEventID(), twin);
    EXPECT_EQ(found->ClassName(), "TCvEvMBVoltage");
    EXPECT_EQ(found->GetValue(), "11.9");
    EXPECT_EQ(found->GetEventStates().Count(), 1);
    // One differing identity field is enough to find nothing: monoblock 8 instead of 7, then
    // controller 6 instead of 5 in a mode that does hold an alarm.
    EXPECT_EQ(Twin(*Alarm([](TCvEvMBVoltage &e) { e.SetMBIndex(8); }), "A  "), nullptr);
    EXPECT_EQ(Twin(*Alarm([](TCvEvMBVoltage &e) { e.SetR3300ID(6); }), "P  "), nullptr);
}

// A field named for the event type's comparison is left out of it; names
// the record class lacks are passed over.
TEST_F(R3300AlarmEvents, IgnoredFieldsOfTheTypeDoNotTellAlarmsApart)
{
    const int stored = Stored("A  ", [](TCvEvMBVoltage &e) { e.SetMaxLimit(14.0F); });
    EXPECT_EQ(Twin(*Alarm(), "A  "), nullptr);
    // The entry's index is the event type, 3 for these alarms. The unknown name stands first to
    // show that the names after it still count.
    FIgnore[3] = "NoSuchField, MaxLimit";
    const std::unique_ptr<TCvEvent> found = Twin(*Alarm(), "A  ");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetEventID(), stored);
    // With its own entry empty the limit counts again, and the entry of type 4 has no effect on an
    // alarm of type 3.
    FIgnore[3].clear();
    FIgnore[4] = "MaxLimit";
    EXPECT_EQ(Twin(*Alarm(), "A  "), nullptr);
}

// Takes one event through active, pending, active again and history, reloading it from the
// database to check what was really written.
TEST_F(R3300AlarmEvents, StateChangesStoreTheirFieldsAndOneStateAtTheClocksTime)
{
    const TDateTime now = Now();
    const auto active = Alarm();
    ASSERT_TRUE(SaveMonitorAlarmAsActive(FEngine, *active));
    // The save has given the event its key, which is used for every later load.
    std::unique_ptr<TCvEvent> stored = FEngine.Events().GetEventByID(active->GetEventID(), true);
    EXPECT_EQ(stored->GetCurrentEventStateMode(), "A  ");
    EXPECT_EQ(stored->GetEventSource(), 1);
    EXPECT_NEAR(stored->GetLocalTime().Value, now.Value, OneMillisecond);

    FClock.Set(Start + 10s);
    ASSERT_TRUE(SaveMonitorAlarmAsPending(FEngine, *stored, 120));
    stored = FEngine.Events().GetEventByID(active->GetEventID(), true);
    EXPECT_EQ(stored->GetCurrentEventStateMode(), "P  ");
    EXPECT_EQ(stored->GetPendingDuration(), 120);
    // The pending start holds the end of the wait, not its beginning: 10 s on the clock plus the
    // duration of 120 s makes 130 s after the first save.
    EXPECT_NEAR(stored->GetPendingStart().Value, now.Value + 130 * OneSecond, OneMillisecond);

    // Both saves work on the same object without a reload between them, and the clock stays at 10
    // s, so the closing time checked below is 10 s too.
    ASSERT_TRUE(SaveMonitorAlarmAsReactivated(FEngine, *stored));
    ASSERT_TRUE(SaveAlarmAsHistory(FEngine, *stored));
    stored = FEngine.Events().GetEventByID(active->GetEventID(), true);
    EXPECT_EQ(stored->GetCurrentEventStateMode(), "H  ");
    EXPECT_NEAR(stored->GetVeltoLowerTime().Value, now.Value + 10 * OneSecond, OneMillisecond);
    // One state per save: A, P, A, H. Items count from 0, so item 2 is the reactivation and item 3
    // the closing state.
    ASSERT_EQ(stored->GetEventStates().Count(), 4);
    EXPECT_EQ(stored->GetEventStates().GetItem(2)->GetMode(), "A  ");
    EXPECT_NEAR(stored->GetEventStates().GetItem(3)->GetStateTime().Value, now.Value + 10 * OneSecond,
                OneMillisecond);
}

} // namespace
