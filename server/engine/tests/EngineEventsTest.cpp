/*
 * Drives the event side of the server engine against a real test database and compares the
 * answers, the stored rows, the log and the bus messages with literal expectations. Each test
 * first stores its records through the fixture's helpers, keeps the keys they answer, calls
 * FEngine.Events() and then checks the result. Where it matters that something was really stored,
 * the row is read again or the committed rows are counted rather than trusting the object in
 * memory. The tests share the fixture's engine, cache, bus and a clock standing at 10 March 2024,
 * noon, so dates are chosen relative to that day.
 */
#include "server/engine/tests/EngineOperations.h"
#include "server/engine/tests/StoredEvents.h"

#include "KroShare/uKroLog.h"
#include "KroShare/uvpEventItem.h"
#include "model/events/uCvEvent.h"
#include "model/events/uCvEventType.h"
#include "model/users/uCvUser.h"
#include "testing/uFakeClock.h"
#include "testing/uLogCapture.h"

#include <functional>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

// Dates are given as day and hour of March 2024, so At(2, 3) is 2 March, 03:00. Keeping all in one
// month makes the order of two events readable from the arguments alone.
TDateTime At(int day, int hour)
{
    return EncodeDateTime(2024, 3, day, hour, 0, 0, 0);
}

class EngineEvents : public EngineOperations {
protected:
    // Stores the event at once and answers its key. The state mode is three characters wide,
    // padded with blanks, as in "A  ". The optional function sets further fields on the event.
    static int Event(int r3300Id, const std::string &mode, TDateTime time,
                     const std::function<void(TCvEvent &)> &more = {})
    {
        return StoredEvent(r3300Id, mode, time, more);
    }

    // An event that is not stored yet: its id stays 0 until a save assigns one, which the tests
    // use to tell an untouched record from a filled one. The caller owns it. EndUpdate closes the
    // record after its fields are set; a loaded event needs BeginUpdate before it is changed.
    static std::unique_ptr<TCvEvent> NewEvent(int r3300Id)
    {
        auto event = TCvEvent::Create();
        event->SetR3300ID(r3300Id);
        event->SetEventTime(At(1, 1));
        event->EndUpdate();
        return event;
    }

    // Noon leaves room on both sides within the same day, so an event at 08:00 is already past and
    // still counts as today.
    TFakeClock FClock{At(10, 12)};
};

// The loops store 7 x 3 x 3 = 63 events, one for each combination of group, state and severity. A
// count of 5 therefore means that five of the seven groups are counted for that state and
// severity.
TEST_F(EngineEvents, AlarmCountsTakeOnlyTheCountedGroups)
{
    // Every group 1 to 7 in each counted state and severity, and states and
    // severities that are not counted.
    for (int group = 1; group <= 7; ++group)
        for (const char *mode : {"A  ", "P  ", "H  "})
            for (int severity : {1, 2, 3})
                Event(1, mode, At(1, 1), [&](TCvEvent &event) {
                    event.SetEventGroup(group);
                    event.SetSeverity(severity);
                });
    // Starting at -1, which no count can be, shows that the call writes all three results.
    int active2 = -1, active1 = -1, pending1 = -1;
    FEngine.Events().CountAlarms(active2, active1, pending1);
    EXPECT_EQ(active2, 5);
    EXPECT_EQ(active1, 5);
    EXPECT_EQ(pending1, 5);

    // One more active alarm of severity 2 in group 3 changes nothing; in
    // group 7 it counts.
    Event(1, "A  ", At(1, 1), [](TCvEvent &event) {
        event.SetEventGroup(3);
        event.SetSeverity(2);
    });
    FEngine.Events().CountAlarms(active2, active1, pending1);
    EXPECT_EQ(active2, 5);
    Event(1, "A  ", At(1, 1), [](TCvEvent &event) {
        event.SetEventGroup(7);
        event.SetSeverity(2);
    });
    FEngine.Events().CountAlarms(active2, active1, pending1);
    EXPECT_EQ(active2, 6);
    EXPECT_EQ(active1, 5);
    EXPECT_EQ(pending1, 5);
}

// The six events differ in one respect at a time (state, controller or day), so a query that
// ignores one of its filters picks up a key too many. In these calls -2 stands in place of an id
// or type that is not to be filtered.
TEST_F(EngineEvents, KeyQueriesByDateByStateAndCritical)
{
    const int active = Event(1, "A  ", At(2, 1));
    // The pending queries go by this start time, not only by the state: asked for 02:00 they find
    // the event, asked for 01:00 they do not.
    const int pending = Event(1, "P  ", At(2, 2), [](TCvEvent &e) { e.SetPendingStart(At(2, 2)); });
    const int historic = Event(1, "H  ", At(2, 3));
    const int finished = Event(1, "F  ", At(2, 4));
    const int other = Event(2, "A  ", At(2, 5));
    const int later = Event(1, "A  ", At(5, 1));

    // Each query gets a fresh list, and the keys are sorted before they are compared, so the table
    // fixes which events are found but not their order.
    const auto keys = [](const std::function<void(TIntegerList &)> &query) {
        TIntegerList list;
        query(list);
        return Sorted(list);
    };
    const struct {
        const char *Case;
        std::function<void(TIntegerList &)> Query;
        std::vector<int> Expected;
    } cases[] = {
        {"by date without closed keeps pending and active",
         [&](TIntegerList &k) { FEngine.Events().GetEventIDsByDate(k, 1, At(2, 1), At(2, 4), -2, false); }, {active, pending}},
        {"by date with closed, both ends included",
         [&](TIntegerList &k) { FEngine.Events().GetEventIDsByDate(k, 1, At(2, 1), At(2, 4), -2, true); },
         {active, pending, historic, finished}},
        {"by date of any controller",
         [&](TIntegerList &k) { FEngine.Events().GetEventIDsByDate(k, -2, At(2, 0), At(3, 0), -2, false); },
         {active, pending, other}},
        {"historic", [&](TIntegerList &k) { FEngine.Events().GetHistoricEvents(k, -2, At(1, 0), At(9, 0), -2, -2); },
         {historic}},
        {"by state ALL", [&](TIntegerList &k) { FEngine.Events().GetEventKeysForEventState(1, -2, k, -2, "ALL"); },
         {active, pending, historic, finished, later}},
        {"by state A", [&](TIntegerList &k) { FEngine.Events().GetEventKeysForEventState(-2, -2, k, -2, "A  "); },
         {active, other, later}},
        {"pending not after the time", [&](TIntegerList &k) { FEngine.Events().GetPendingEventKeys(-2, -2, k, At(2, 2)); },
         {pending}},
        {"pending before it started", [&](TIntegerList &k) { FEngine.Events().GetPendingEventKeys(-2, -2, k, At(2, 1)); },
         {}},
        {"critical", [&](TIntegerList &k) { FEngine.Events().GetCriticalEventIDList(k); }, {active, other, later}},
        {"history by event time",
         [&](TIntegerList &k) { FEngine.Events().GetEventHistory(1, 2, At(2, 3), At(5, 1), -2, -2, -2, -2, -2, -2, -2, k); },
         {historic, finished, later}},
    };
    // The trace adds the case's description to a failure, since all cases fail on the same line.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        EXPECT_EQ(keys(c.Query), c.Expected);
    }
}

// The unknown key stands between two known ones, so the test also shows that loading goes on after
// a gap and keeps the order of the keys asked for.
TEST_F(EngineEvents, LoadsByKeySkipUnknownKeysAndBringTheStates)
{
    const int first = Event(1, "A  ", At(2, 1));
    const int second = Event(1, "H  ", At(2, 2));

    TIntegerList keys;
    for (int key : {first, second + 1000, second})
        keys.Add(key);
    TCvEvents events;
    FEngine.Events().GetEventsByID(keys, events, true);
    ASSERT_EQ(KeysOf(events), (std::vector<int>{first, second}));
    // The last argument decides whether the states come along: true brings the one state of the
    // event, false leaves the list empty, as the last check of this test shows.
    EXPECT_EQ(static_cast<TCvEvent *>(events[1])->GetEventStates().Count(), 1);

    EXPECT_EQ(FEngine.Events().GetEventByID(second + 1000, true), nullptr);
    // This form puts the loaded event into the caller's list and answers a plain pointer to it, so
    // the pointer is good only as long as the list keeps the event. An unknown key adds nothing,
    // hence the count of 1 after two calls.
    TCvEvents list;
    EXPECT_EQ(FEngine.Events().GetEventByID(second + 1000, list, true), nullptr);
    TCvEvent *loaded = FEngine.Events().GetEventByID(second, list, true);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(loaded->GetCurrentEventStateMode(), "H  ");
    EXPECT_EQ(FEngine.Events().GetEventByID(first, false)->GetEventStates().Count(), 0);
}

// First means earliest by event time, not by key: the event of 2 March is stored after the one of
// 3 March and still wins. A state that is not known, such as "XYZ", is treated like "ALL".
TEST_F(EngineEvents, TheFirstEventOfAStateOrOfAny)
{
    // With no events the caller's record stays as it is.
    auto event = NewEvent(99);
    FEngine.Events().GetFirstEvent("ALL", *event);
    EXPECT_EQ(event->GetR3300ID(), 99);
    EXPECT_EQ(event->GetEventID(), 0);

    const int historic = Event(1, "H  ", At(3, 1));
    const int oldest = Event(2, "A  ", At(2, 1));
    Event(3, "A  ", At(4, 1));
    const struct {
        const char *State;
        int Expected; // 0: unchanged
    } cases[] = {{"ALL", oldest}, {"XYZ", oldest}, {"H  ", historic}, {"A  ", oldest}, {"P  ", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.State);
        // A new record for each case, because a found event overwrites it and would hide that the
        // next case left it alone.
        auto found = NewEvent(99);
        FEngine.Events().GetFirstEvent(c.State, *found);
        EXPECT_EQ(found->GetEventID(), c.Expected);
        if (c.Expected != 0)
            EXPECT_EQ(found->GetEventStates().Count(), 1);
        else
            EXPECT_EQ(found->GetR3300ID(), 99);
    }
}

// A save the database refuses answers false, logs and leaves the stored
// events as they were; the alarm threads keep what they could not store.
TEST_F(EngineEvents, SavesWithoutProcessingAnswerWhetherTheySaved)
{
    // The save writes the new key back into the caller's object, which is how the stored row is
    // found again below.
    auto single = NewEvent(1);
    EXPECT_TRUE(FEngine.Events().SaveEventWithoutProcessing(*single));
    const int stored = single->GetEventID();
    ASSERT_GT(stored, 0);

    TCvEvents two;
    two.InsertItem(NewEvent(2));
    two.InsertItem(NewEvent(3));
    EXPECT_TRUE(FEngine.Events().SaveEventsWithoutProcessing(two));
    EXPECT_EQ(Committed(&TCvEvent::StaticClass()), 3);

    // The stored event changed while another connection holds its row.
    auto changed = FEngine.Events().GetEventByID(stored, false);
    changed->BeginUpdate();
    changed->SetR3300ID(77);
    changed->EndUpdate();
    // The list holds a new event ahead of the locked one. The new one could be stored by itself,
    // so only a rollback of the whole list keeps the count at 3.
    TCvEvents withLocked;
    withLocked.InsertItem(NewEvent(4));
    // A second copy of the same row with another value, 78 instead of 77. Reading 1 at the end
    // proves that neither save got through.
    auto lockedCopy = FEngine.Events().GetEventByID(stored, false);
    lockedCopy->BeginUpdate();
    lockedCopy->SetR3300ID(78);
    lockedCopy->EndUpdate();
    withLocked.InsertItem(std::move(lockedCopy));
    {
        // The block limits the lock to the two refused saves; it is released before the rows are
        // counted and read again.
        TRowLock lock(&TCvEvent::StaticClass(), stored);
        TLogCapture log;
        EXPECT_FALSE(FEngine.Events().SaveEventWithoutProcessing(*changed));
        EXPECT_FALSE(FEngine.Events().SaveEventsWithoutProcessing(withLocked));
        const auto one = TLogCapture::Containing("Saving Event Failed And Rollback Occurred:");
        const auto list = TLogCapture::Containing("Saving Events Failed And Rollback Occurred: ");
        // These stop the test on a wrong count, because the next lines index the first entry.
        ASSERT_EQ(one.size(), 1u);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(one[0].Level, kltException);
        EXPECT_EQ(list[0].Level, kltException);
    }
    EXPECT_EQ(Committed(&TCvEvent::StaticClass()), 3) << "the new event of the refused list is not stored";
    EXPECT_EQ(Loaded<TCvEvent>(stored)->GetR3300ID(), 1);
}

// Either flag alone is enough for a notification, and an unknown type answers false instead of
// raising, unlike setting the flag, which raises.
TEST_F(EngineEvents, NotifyFlagsOfEventTypes)
{
    const int quiet = Stored<TCvEventType>([](TCvEventType &) {});
    const int notify = Stored<TCvEventType>([](TCvEventType &t) { t.SetNotify(true); });
    const int always = Stored<TCvEventType>([](TCvEventType &t) { t.SetAlwaysNotify(true); });
    EXPECT_FALSE(FEngine.Events().NotifyOnEventType(quiet));
    EXPECT_TRUE(FEngine.Events().NotifyOnEventType(notify));
    EXPECT_TRUE(FEngine.Events().NotifyOnEventType(always));
    EXPECT_FALSE(FEngine.Events().NotifyOnEventType(always + 1000));

    // A change is stored and reaches another engine of the same cache.
    TVeltoServerEngine other(FCache, FServices);
    // Asking the second engine before the change matters: an old answer kept from this call would
    // show up in the check after it.
    EXPECT_FALSE(other.Events().NotifyOnEventType(quiet));
    FEngine.Events().SetEventTypeNotify(quiet, true);
    EXPECT_TRUE(Loaded<TCvEventType>(quiet)->GetNotify());
    EXPECT_TRUE(other.Events().NotifyOnEventType(quiet));
    // Setting the value it already has must not toggle it or fail.
    FEngine.Events().SetEventTypeNotify(quiet, true);
    EXPECT_TRUE(other.Events().NotifyOnEventType(quiet));
    FEngine.Events().SetEventTypeNotify(notify, false);
    EXPECT_FALSE(other.Events().NotifyOnEventType(notify));
    EXPECT_FALSE(Loaded<TCvEventType>(notify)->GetNotify());

    EXPECT_EQ(ErrorOf([&] { FEngine.Events().SetEventTypeNotify(always + 1000, true); }),
              "EVeltoServerEngine: The EventType " + std::to_string(always + 1000) + " does not exist");
}

// Each kind of address has its own switch: A is left out of the SMS list and B out of the mail
// list although both have the address. The parts are joined by a comma without a blank.
TEST_F(EngineEvents, TheUsersNotificationListsInListOrder)
{
    StoredUser("A", true, "a@example.org", false, "+441");
    StoredUser("B", false, "b@example.org", true, "+442");
    StoredUser("C", true, "c@example.org", true, "+443");
    EXPECT_EQ(FEngine.Events().AutoNotifyEMailList(), "a@example.org,c@example.org");
    EXPECT_EQ(FEngine.Events().AutoNotifySMSList(), "+442,+443");
}

TEST_F(EngineEvents, NoUserToNotifyGivesAnEmptyList)
{
    Stored<TCvUser>([](TCvUser &u) { u.SetUserName("A"); });
    EXPECT_EQ(FEngine.Events().AutoNotifyEMailList(), "");
    EXPECT_EQ(FEngine.Events().AutoNotifySMSList(), "");
}

TEST_F(EngineEvents, PlannerEventSavesAnnounceTheRefreshes)
{
    // Dates count in days, so 0.1 is 2 hours 24 minutes and each item ends on the day it starts.
    const auto item = [](TDateTime start) {
        auto record = TvpEventItem::Create();
        record->SetStartTime(start);
        record->SetEndTime(start + 0.1);
        record->SetResourceID(3);
        record->EndUpdate();
        return record;
    };
    TvpEventItems none;
    // An empty list must send nothing, otherwise planners would refresh without a change.
    FEngine.Events().SaveVpEvents(none);
    EXPECT_TRUE(FBus.Messages().empty());

    TvpEventItems three;
    three.InsertItem(item(At(9, 10)));
    three.InsertItem(item(At(10, 8))); // today by the clock
    three.InsertItem(item(At(11, 10)));
    // Three items in one save give one general refresh, not three, and the second message comes
    // from the single item that lies on the clock's day.
    FEngine.Events().SaveVpEvents(three);
    EXPECT_EQ(FBus.Messages(),
              (std::vector<std::string>{"MLEVENT_VPEVENTREFRESH:", "MLEVENT_VPEVENTREFRESHTODAY:"}));

    TIntegerList keys;
    // The range covers 10 March only, so the items one day before and after fall outside it.
    FEngine.Events().GetVpEventIDsByResourceID(keys, 3, At(10, 0), At(11, 0));
    TvpEventItems loaded;
    FEngine.Events().GetVpEventsByID(keys, loaded);
    ASSERT_EQ(loaded.Count(), 1);
    EXPECT_EQ(static_cast<TvpEventItem *>(loaded[0])->GetStartTime(), At(10, 8));

    FBus.Clear();
    // Deleting announces the general refresh only, even though the deleted item is today's. Two of
    // the three items remain.
    FEngine.Events().DeleteVpEvents(loaded);
    EXPECT_EQ(FBus.Messages(), (std::vector<std::string>{"MLEVENT_VPEVENTREFRESH:"}));
    EXPECT_EQ(Committed(&TvpEventItem::StaticClass()), 2);
}

// Without events the range comes back reversed, tomorrow to the default date, so a caller has to
// expect first after last. The comparison with Now() is exact only because the clock is a fake
// one.
TEST_F(EngineEvents, EntryDateRangeOfAControllerWithAndWithoutEvents)
{
    TDateTime first, last;
    FEngine.Events().GetDatabaseEntryDateRange(5, first, last);
    EXPECT_EQ(first, Now() + 1);
    EXPECT_EQ(last, TDateTime());
    EXPECT_EQ(FEngine.Events().GetFirstEventDateTime(5), TDateTime());

    // Stored out of time order, with a later event of controller 6, so neither the order of
    // storing nor another controller can supply the right ends.
    Event(5, "A  ", At(3, 1));
    Event(5, "H  ", At(1, 1));
    Event(5, "H  ", At(7, 1));
    Event(6, "H  ", At(9, 1));
    FEngine.Events().GetDatabaseEntryDateRange(5, first, last);
    EXPECT_EQ(first, At(1, 1));
    EXPECT_EQ(last, At(7, 1));
    EXPECT_EQ(FEngine.Events().GetLastEventTimestamp(123, "C"), TDateTime(-1));
}

} // namespace
