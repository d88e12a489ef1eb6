/*
 * Stores small sets of events, event types and planner events in the test database and checks
 * which keys, counts or errors the server's queries give back. The helpers write a record and
 * return its key; a query then runs inside a transaction and its sorted keys are compared with the
 * expected ones. An argument of -2 leaves that filter out, and records placed one second past a
 * limit show where a range stops. The delete and notify tests hold a row lock while they write, to
 * check the refusal and that the data stayed as it was.
 */
#include "server/engine/tests/QueryDatabase.h"

#include "KroShare/uVeltoConstants.h"
#include "KroShare/uvpEventItem.h"
#include "model/events/uCvEvent.h"
#include "model/events/uCvEventType.h"

#include <array>
#include <gmock/gmock.h>
#include <functional>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

// The minute is fixed at 0, so At(10, 14, 1) is 14:00:01 on 10 March 2024, one second past At(10,
// 14).
TDateTime At(int day, int hour, int second = 0)
{
    return EncodeDateTime(2024, 3, day, hour, 0, second, 0);
}

// The tests fill this with designated initializers, which C++ accepts only in the order of
// declaration, so moving a field can stop a test from compiling. Fields left out keep their
// defaults: state A, R3300ID 1 and 12:00 on the 10th for EventTime, LocalTime and MonitorTime.
struct TEventSeed {
    int R3300ID = 1;
    std::string Mode = "A  ";
    TDateTime EventTime = At(10, 12);
    TDateTime LocalTime = At(10, 12);
    TDateTime MonitorTime = At(10, 12);
    int EventTypeID = 1;
    int MonitorType = 1;
    int EventSource = 0;
    int VeltoAlarmTypeId = 0;
    int Severity = 0;
    int EventGroup = 0;
    TDateTime PendingStart{};
    TDateTime VeltoLowerTime{};
};

class EventQueries : public QueryDatabase {
protected:
    // The callback runs after the seed has been applied, so it can override a seeded value or set
    // a property the seed has no field for, such as StringState.
    int Event(const TEventSeed &seed, const std::function<void(TCvEvent &)> &more = {})
    {
        return Stored<TCvEvent>([&](TCvEvent &event) {
            event.SetR3300ID(seed.R3300ID);
            event.SetCurrentEventStateMode(seed.Mode);
            event.SetEventTime(seed.EventTime);
            event.SetLocalTime(seed.LocalTime);
            event.SetMonitorTime(seed.MonitorTime);
            event.SetEventTypeID(seed.EventTypeID);
            event.SetMonitorType(seed.MonitorType);
            event.SetEventSource(seed.EventSource);
            event.SetVeltoAlarmTypeId(seed.VeltoAlarmTypeId);
            event.SetSeverity(seed.Severity);
            event.SetEventGroup(seed.EventGroup);
            event.SetPendingStart(seed.PendingStart);
            event.SetVeltoLowerTime(seed.VeltoLowerTime);
            if (more)
                more(event);
        });
    }

    // A repeatCode of -1 means that the event does not repeat, whatever repeatRangeEnd says; 0 and
    // 1 are used for repeating events.
    int PlannerEvent(int resource, TDateTime start, TDateTime end, int repeatCode, TDateTime repeatRangeEnd)
    {
        return Stored<TvpEventItem>([&](TvpEventItem &item) {
            item.SetResourceID(resource);
            item.SetStartTime(start);
            item.SetEndTime(end);
            item.SetRepeatCode(repeatCode);
            item.SetRepeatRangeEnd(repeatRangeEnd);
        });
    }

    // Hands the query an empty list and sorts the result, so the order of delivery is not checked.
    // Expected lists must have the lowest key first; those written in the order of storing rely on
    // later records getting higher keys.
    template <typename TQuery>
    std::vector<int> KeysOfQuery(TQuery query)
    {
        TIntegerList keys;
        InTransaction([&](TVeltoServerOODB &db) { query(db, keys); });
        return Sorted(keys);
    }
};

} // namespace

TEST_F(EventQueries, KeysByStateLeaveOutAnyAndAll)
{
    const int a1 = Event({.R3300ID = 1, .Mode = "A  ", .EventTypeID = 1, .MonitorType = 1});
    const int h1 = Event({.R3300ID = 1, .Mode = "H  ", .EventTypeID = 2, .MonitorType = 2});
    const int a2 = Event({.R3300ID = 2, .Mode = "A  ", .EventTypeID = 1, .MonitorType = 1});

    // "ALL" drops the state from the filter. All remaining filters must match: the last row wants
    // type 1 in state H at R3300ID 2, whose one event is in state A, and gets nothing.
    const struct {
        int R3300ID, EventTypeID;
        const char *Mode;
        int MonitorType;
        std::vector<int> Expected;
    } cases[] = {
        {1, -2, "ALL", -2, {a1, h1}},
        {-2, -2, "ALL", -2, {a1, h1, a2}},
        {-2, 1, "A  ", -2, {a1, a2}},
        {-2, -2, "H  ", 2, {h1}},
        {-2, -2, "ALL", 1, {a1, a2}},
        {2, 1, "H  ", -2, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.R3300ID) + "/" + std::to_string(c.EventTypeID) + "/" + c.Mode + "/" +
                     std::to_string(c.MonitorType));
        EXPECT_EQ(KeysOfQuery([&](TVeltoServerOODB &db, TIntegerList &keys) {
                      db.GetEventKeysForEventState(c.R3300ID, c.EventTypeID, c.Mode, c.MonitorType, keys);
                  }),
                  c.Expected);
    }

    // Keys are appended after what the list already holds.
    TIntegerList keys;
    // KeysOfQuery always starts with an empty list, so this check calls the query itself. R3300ID
    // 2 has one event, which makes two entries together with -7.
    keys.Add(-7);
    InTransaction([&](TVeltoServerOODB &db) { db.GetEventKeysForEventState(2, -2, "ALL", -2, keys); });
    ASSERT_EQ(keys.Count(), 2);
    EXPECT_EQ(keys.Get(0), -7);
    EXPECT_EQ(keys.Get(1), a2);
}

TEST_F(EventQueries, CriticalAndPendingKeys)
{
    std::vector<int> critical;
    // Stores one event for each known state code. A code added to EventStateCodes is stored here
    // too and is expected to be missing from the critical keys unless the condition below names
    // it.
    for (std::string_view code : EventStateCodes) {
        const int key = Event({.R3300ID = 3, .Mode = std::string(code)});
        if (code == EventStateN || code == EventStateS || code == EventStateD || code == EventStateA ||
            code == EventStateC)
            critical.push_back(key);
    }
    // This has to run before the events below are stored: one of them is in state A and would join
    // the critical keys.
    EXPECT_EQ(KeysOfQuery([](TVeltoServerOODB &db, TIntegerList &keys) { db.BuildCriticalEventIDList(keys); }),
              critical);

    // For R3300ID 4 at 12:00 only this event qualifies: the second starts at 12:00:01, the third
    // belongs to R3300ID 5, and the fourth started at 6:00 but is in state A, not P.
    const int pendingAtTime = Event({.R3300ID = 4, .Mode = "P  ", .EventSource = 1, .PendingStart = At(10, 12)});
    Event({.R3300ID = 4, .Mode = "P  ", .EventSource = 2, .PendingStart = At(10, 12, 1)});
    const int pendingElsewhere = Event({.R3300ID = 5, .Mode = "P  ", .EventSource = 1, .PendingStart = At(10, 8)});
    Event({.R3300ID = 4, .Mode = "A  ", .EventSource = 1, .PendingStart = At(10, 6)});

    EXPECT_EQ(KeysOfQuery([](TVeltoServerOODB &db, TIntegerList &keys) {
                  db.GetPendingEventKeys(4, -2, At(10, 12), keys);
              }),
              std::vector<int>{pendingAtTime})
        << "pending from exactly the time given is included, a second later is not";
    // The events from the loop above keep EventSource 0, so asking for source 1 leaves them out
    // whatever their state.
    EXPECT_EQ(KeysOfQuery([](TVeltoServerOODB &db, TIntegerList &keys) {
                  db.GetPendingEventKeys(-2, 1, At(10, 12), keys);
              }),
              (std::vector<int>{pendingAtTime, pendingElsewhere}));
}

// Each filter argument of the history picks its own property, and the time
// kind picks which time the range applies to.
TEST_F(EventQueries, HistoryFiltersByTheChosenTimeAndEachProperty)
{
    const TDateTime start = At(10, 10);
    const TDateTime end = At(10, 14);
    const TDateTime outside = At(9, 12);
    // Each event has one time in or just past the range and the other two on the day before, so a
    // query that looked at the wrong time would return a different key.
    const int local = Event({.EventTime = outside, .LocalTime = start, .MonitorTime = outside});
    const int localAtEnd = Event({.EventTime = outside, .LocalTime = end, .MonitorTime = outside});
    Event({.EventTime = outside, .LocalTime = At(10, 14, 1), .MonitorTime = outside});
    const int monitor = Event({.EventTime = outside, .LocalTime = outside, .MonitorTime = end});
    const int event = Event({.EventTime = start, .LocalTime = outside, .MonitorTime = outside});

    // Kind 0 applies the range to LocalTime, 1 to MonitorTime and 2 to EventTime; 7 gives the same
    // keys as 0.
    const struct {
        int TimeKind;
        std::vector<int> Expected;
    } kinds[] = {{0, {local, localAtEnd}}, {1, {monitor}}, {2, {event}}, {7, {local, localAtEnd}}};
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.TimeKind);
        EXPECT_EQ(KeysOfQuery([&](TVeltoServerOODB &db, TIntegerList &keys) {
                      db.GetEventHistory(-2, kind.TimeKind, start, end, -2, -2, -2, -2, -2, -2, -2, keys);
                  }),
                  kind.Expected);
    }

    // On another day: one event with 7 in each filtered property, one with none.
    const std::array<const char *, 8> properties = {"R3300ID",     "VeltoAlarmTypeId", "EventSource",
                                                    "Severity",    "StringState",      "StringNumber",
                                                    "MonoblockNumber", "ReadingState"};
    const TDateTime day = At(20, 12);
    const int plain = Event({.R3300ID = 0, .EventTime = day, .LocalTime = day, .MonitorTime = day});
    std::vector<int> all{plain};
    for (const char *property : properties)
        all.push_back(Event({.R3300ID = 0, .EventTime = day, .LocalTime = day, .MonitorTime = day},
                            [&](TCvEvent &e) { e.SetFieldByName(property, 7); }));
    // Argument a[i] must filter on properties[i], so the names above have to stay in the order of
    // these parameters. The time kind and the period sit between a[0] and a[1].
    const auto history = [&](const std::array<int, 8> &a) {
        return KeysOfQuery([&](TVeltoServerOODB &db, TIntegerList &keys) {
            db.GetEventHistory(a[0], 0, At(20, 0), At(21, 0), a[1], a[2], a[3], a[4], a[5], a[6], a[7], keys);
        });
    };
    std::array<int, 8> any;
    any.fill(-2);
    EXPECT_EQ(history(any), all);
    for (std::size_t i = 0; i < properties.size(); ++i) {
        SCOPED_TRACE(properties[i]);
        // Starting from the -2 array each time keeps one filter active. For i = 2 the 7 goes to
        // EventSource and the match is all[3], because all[0] is the plain event.
        std::array<int, 8> arguments = any;
        arguments[i] = 7;
        EXPECT_EQ(history(arguments), std::vector<int>{all[i + 1]});
    }
}

TEST_F(EventQueries, HistoricAndDatedEvents)
{
    // Two H events, one F and two A lie in the range; the sixth is an H one second past its end.
    // EventSource 3, VeltoAlarmTypeId 4 and EventTypeID 2 each occur on one event, so filtering on
    // one of them must find just that event.
    const int historic = Event({.R3300ID = 1, .Mode = "H  ", .EventTime = At(10, 10), .VeltoAlarmTypeId = 4});
    const int historicAtEnd = Event({.R3300ID = 2, .Mode = "H  ", .EventTime = At(10, 14), .EventSource = 3});
    const int finished = Event({.R3300ID = 1, .Mode = "F  ", .EventTime = At(10, 11), .EventTypeID = 2});
    const int active = Event({.R3300ID = 1, .Mode = "A  ", .EventTime = At(10, 12)});
    const int otherSite = Event({.R3300ID = 2, .Mode = "A  ", .EventTime = At(10, 13)});
    Event({.R3300ID = 1, .Mode = "H  ", .EventTime = At(10, 14, 1)});
    const TDateTime start = At(10, 10);
    const TDateTime end = At(10, 14);

    // State F is not historic for this query: finished lies in the range, yet the first row, which
    // filters on nothing else, leaves it out.
    const struct {
        int R3300ID, EventSource, VeltoAlarmTypeId;
        std::vector<int> Expected;
    } historicCases[] = {
        {-2, -2, -2, {historic, historicAtEnd}},
        {2, -2, -2, {historicAtEnd}},
        {-2, 3, -2, {historicAtEnd}},
        {-2, -2, 4, {historic}},
    };
    for (const auto &c : historicCases)
        EXPECT_EQ(KeysOfQuery([&](TVeltoServerOODB &db, TIntegerList &keys) {
                      db.GetHistoricEvents(keys, c.R3300ID, start, end, c.EventSource, c.VeltoAlarmTypeId);
                  }),
                  c.Expected);

    // IncludeHistoric adds the events in states H and F to the others. For R3300ID 1 that turns
    // one key into three.
    const struct {
        int R3300ID, EventTypeID;
        bool IncludeHistoric;
        std::vector<int> Expected;
    } datedCases[] = {
        {1, -2, false, {active}},
        {1, -2, true, {historic, finished, active}},
        {-2, 1, false, {active, otherSite}},
        {-2, 2, true, {finished}},
        {-2, -2, true, {historic, historicAtEnd, finished, active, otherSite}},
    };
    for (const auto &c : datedCases) {
        SCOPED_TRACE(std::to_string(c.R3300ID) + "/" + std::to_string(c.EventTypeID) + "/" +
                     std::to_string(c.IncludeHistoric));
        EXPECT_EQ(KeysOfQuery([&](TVeltoServerOODB &db, TIntegerList &keys) {
                      db.GetEventIDsByDate(keys, c.R3300ID, start, end, c.EventTypeID, c.IncludeHistoric);
                  }),
                  c.Expected);
    }
}

TEST_F(EventQueries, ReceivedAndLoweredRangesIncludeBothEnds)
{
    const TDateTime start = At(10, 10);
    const TDateTime end = At(10, 14);
    // This event and the next swap their times, so each query meets one event exactly at the start
    // and one exactly at the end of its range.
    const int atStart = Event({.R3300ID = 1, .LocalTime = start, .VeltoLowerTime = end});
    const int atEnd = Event({.R3300ID = 1, .LocalTime = end, .VeltoLowerTime = start});
    Event({.R3300ID = 1, .LocalTime = At(10, 14, 1), .VeltoLowerTime = At(10, 9)});
    Event({.R3300ID = 2, .LocalTime = At(10, 12), .VeltoLowerTime = At(10, 12)});

    EXPECT_EQ(KeysOfQuery([&](TVeltoServerOODB &db, TIntegerList &keys) {
                  db.GetEventsByReceivedDate(1, keys, start, end);
              }),
              (std::vector<int>{atStart, atEnd}));
    EXPECT_EQ(KeysOfQuery([&](TVeltoServerOODB &db, TIntegerList &keys) {
                  db.GetEventsByVeltoLoweredDate(1, keys, start, end);
              }),
              (std::vector<int>{atStart, atEnd}));
}

TEST_F(EventQueries, EventsLoadTheirStatesOnlyWhenAsked)
{
    const int key = Stored<TCvEvent>([](TCvEvent &event) {
        event.AppendState("A  ", At(10, 10));
        event.AppendState("C  ", At(10, 11));
    });
    InTransaction([&](TVeltoServerOODB &db) {
        EXPECT_EQ(db.GetEvent(key, true)->GetEventStates().Count(), 2);
        // The event does have two states; 0 means that they were not read. A caller that passes
        // false cannot tell this from an event without states.
        EXPECT_EQ(db.GetEvent(key, false)->GetEventStates().Count(), 0);
        TCvEvents list;
        TCvEvent &withStates = db.GetEvent(key, list, true);
        EXPECT_EQ(list.Count(), 1);
        EXPECT_EQ(withStates.GetEventStates().Count(), 2);
        EXPECT_EQ(ErrorOf([&] { db.GetEvent(key + 100, false); }),
                  "Exception: Key data not located " + std::to_string(key + 100) + " for Class:TCvEvent at level:TCvEvent");
    });
}

TEST_F(EventQueries, EventTypeNotifyIsSavedOnlyWhenItChanges)
{
    // The key of an event type is the CvEventTypeID set here. The rest of the test uses 1005
    // directly, so it stops below if the two differ.
    const int type = Stored<TCvEventType>([](TCvEventType &t) {
        t.SetCvEventTypeID(1005);
        t.SetNotify(false);
    });
    ASSERT_EQ(type, 1005);
    InTransaction([](TVeltoServerOODB &db) {
        EXPECT_FALSE(db.GetEventTypeNotify(1005));
        db.SetEventTypeNotify(1005, true);
    });
    EXPECT_TRUE(Loaded<TCvEventType>(1005)->GetNotify());

    InTransaction([](TVeltoServerOODB &db) {
        // Reading and setting a missing type fail in different words: the read gives the general
        // message for a missing key, the set has its own.
        EXPECT_EQ(ErrorOf([&] { db.GetEventTypeNotify(1006); }),
                  "Exception: Key data not located 1006 for Class:TCvEventType at level:TCvEventType");
        EXPECT_EQ(ErrorOf([&] { db.SetEventTypeNotify(1006, true); }), "Exception: The EventType 1006 does not exist");
    });

    // With the row held elsewhere any write of it fails: setting the flag it
    // already has writes nothing, setting the other one tries to.
    {
        TRowLock lock(&TCvEventType::StaticClass(), 1005);
        // ErrorOf goes around InTransaction, not inside it, so the error passes out of the
        // transaction before it is turned into text.
        EXPECT_EQ(ErrorOf([&] { InTransaction([](TVeltoServerOODB &db) { db.SetEventTypeNotify(1005, true); }); }),
                  "no error");
        EXPECT_THAT(ErrorOf([&] { InTransaction([](TVeltoServerOODB &db) { db.SetEventTypeNotify(1005, false); }); }),
                    ::testing::StartsWith("EFbError: deadlock\n-update conflicts with concurrent update\n"));
    }
    EXPECT_TRUE(Loaded<TCvEventType>(1005)->GetNotify());
}

TEST_F(EventQueries, CountsFirstEventAndNoteOfEvents)
{
    // This must come before the first event is stored, since any event at all would match "ALL".
    InTransaction([](TVeltoServerOODB &db) { EXPECT_TRUE(db.GetFirstEventID("ALL").IsEmpty()); });

    // With severity 2, state A has one event in each of the groups 1, 2 and 3, so groups 1 and 2
    // together count two. The H event and the one with severity 1 would be counted as well if
    // state or severity were ignored.
    const int late = Event({.Mode = "A  ", .EventTime = At(10, 12), .Severity = 2, .EventGroup = 1});
    const int earliest = Event({.Mode = "H  ", .EventTime = At(10, 9), .Severity = 2, .EventGroup = 2});
    const int earliestActive = Event({.Mode = "A  ", .EventTime = At(10, 10), .Severity = 2, .EventGroup = 2});
    Event({.Mode = "A  ", .EventTime = At(10, 11), .Severity = 2, .EventGroup = 3});
    Event({.Mode = "A  ", .EventTime = At(10, 11), .Severity = 1, .EventGroup = 1});
    Event({.Mode = "P  ", .EventTime = At(10, 11), .Severity = 2, .EventGroup = 1});

    const auto groups = [](std::initializer_list<int> values) {
        TIntegerList list;
        for (int value : values)
            list.Add(value);
        return list;
    };
    const struct {
        const char *Mode;
        TIntegerList Groups;
        int Severity;
        int Expected;
    } counts[] = {
        {"A  ", groups({1, 2}), 2, 2},
        {"A  ", groups({3}), 2, 1},
        {"A  ", groups({1}), 1, 1},
        {"P  ", groups({1, 2, 3}), 2, 1},
        {"A  ", groups({9}), 2, 0},
    };
    InTransaction([&](TVeltoServerOODB &db) {
        for (const auto &c : counts)
            EXPECT_EQ(db.CountStringEvents(c.Mode, c.Groups, c.Severity), c.Expected) << c.Mode;
        // An empty group list is an error, not a count of 0. Searching backwards from position 0
        // can match only at the start, so this tests what the text begins with.
        EXPECT_EQ(ErrorOf([&] { db.CountStringEvents("A  ", TIntegerList(), 2); }).rfind("EListError", 0), 0u);

        // "ALL" and a code that is no state code both mean every event.
        EXPECT_EQ(db.GetFirstEventID("ALL").AsInteger(), earliest);
        EXPECT_EQ(db.GetFirstEventID("XYZ").AsInteger(), earliest);
        EXPECT_EQ(db.GetFirstEventID("A  ").AsInteger(), earliestActive);
        // Unlike XYZ, ACK is taken as a state to filter on, and no stored event is in it.
        EXPECT_TRUE(db.GetFirstEventID("ACK").IsEmpty());

        db.UpdateEventNoteId(late, 44);
    });
    EXPECT_EQ(Loaded<TCvEvent>(late)->GetNoteID(), 44);
    EXPECT_EQ(Loaded<TCvEvent>(earliest)->GetNoteID(), 0);

    // -1 is no event: nothing is run, so it needs no transaction either.
    EXPECT_EQ(ErrorOf([&] { FOODB.UpdateEventNoteId(-1, 45); }), "no error");
    EXPECT_EQ(Loaded<TCvEvent>(late)->GetNoteID(), 44);
}

// The resource condition holds for both the events within the period and
// those that repeat into it.
TEST_F(EventQueries, PlannerEventsOfAResource)
{
    const TDateTime start = At(10, 0);
    const TDateTime end = At(12, 0);
    const TDateTime before = At(1, 8);
    const TDateTime never{};
    const int within5 = PlannerEvent(5, At(10, 8), At(11, 8), -1, never);
    const int exactly5 = PlannerEvent(5, start, end, -1, never);
    const int within6 = PlannerEvent(6, At(10, 8), At(11, 8), -1, never);
    // Both repeating events take place on the 1st and are found only because they repeat until the
    // 20th, past the start of the period.
    const int repeating5 = PlannerEvent(5, before, before, 0, At(20, 0));
    const int repeating6 = PlannerEvent(6, before, before, 1, At(20, 0));
    PlannerEvent(5, before, before, 0, At(5, 0));      // repeats end before the period
    PlannerEvent(5, before, before, -1, At(20, 0));     // does not repeat
    // Overlapping the period is not enough: this event starts inside it and is left out for ending
    // one second late.
    PlannerEvent(5, At(11, 0), At(12, 0) + OneSecond, -1, never); // ends after it

    // 0 and -1 both ask for every resource, while 7 is a resource without events and finds none.
    const struct {
        int Resource;
        std::vector<int> Expected;
    } cases[] = {
        {5, {within5, exactly5, repeating5}},
        {6, {within6, repeating6}},
        {0, {within5, exactly5, within6, repeating5, repeating6}},
        {-1, {within5, exactly5, within6, repeating5, repeating6}},
        {7, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Resource);
        std::vector<int> expected = c.Expected;
        std::ranges::sort(expected);
        EXPECT_EQ(KeysOfQuery([&](TVeltoServerOODB &db, TIntegerList &keys) {
                      db.GetVpEventIDsByResourceID(keys, c.Resource, start, end);
                  }),
                  expected);
    }

    // The key stored later goes in first, and KeysOf is compared without sorting, so the items
    // must come back in the order asked for.
    TIntegerList keys;
    keys.Add(repeating6);
    keys.Add(within5);
    TvpEventItems list;
    InTransaction([&](TVeltoServerOODB &db) { db.GetVpEventsByID(keys, list); });
    EXPECT_EQ(KeysOf(list), (std::vector<int>{repeating6, within5}));
}

TEST_F(EventQueries, RefusedDeletesRaise)
{
    // Each case holds a name, the class of the record, a function that stores one and returns its
    // key, and the delete to try. Both deletes take loaded objects, so the record is read first.
    const TDeleteCase cases[] = {
        {"DeleteEvents", &TCvEvent::StaticClass(), [this] { return Event({}); },
         [](TVeltoServerOODB &db, int key) {
             TCvEvents list;
             db.GetEvent(key, list, true);
             db.DeleteEvents(list);
         }},
        {"DeleteVpEvents", &TvpEventItem::StaticClass(),
         [this] { return PlannerEvent(5, At(10, 0), At(10, 1), -1, TDateTime()); },
         [](TVeltoServerOODB &db, int key) {
             TIntegerList keys;
             keys.Add(key);
             TvpEventItems list;
             db.GetVpEventsByID(keys, list);
             db.DeleteVpEvents(list);
         }},
    };
    for (const TDeleteCase &c : cases)
        ExpectRefusedWhileLocked(c);

    // One refused delete in a list undoes the whole list's.
    const int first = Event({});
    const int second = Event({});
    {
        // The list holds the free event ahead of the locked one, and the error names the locked
        // one. The error ends the transaction they share, so both rows must still exist once the
        // lock is gone.
        TRowLock lock(&TCvEvent::StaticClass(), second);
        EXPECT_EQ(ErrorOf([&] {
                      InTransaction([&](TVeltoServerOODB &db) {
                          TCvEvents list;
                          db.GetEvent(first, list, true);
                          db.GetEvent(second, list, true);
                          db.DeleteEvents(list);
                      });
                  }),
                  "Exception: Failed to delete TCvEvent=" + std::to_string(second));
    }
    EXPECT_TRUE(Exists(&TCvEvent::StaticClass(), first));
    EXPECT_TRUE(Exists(&TCvEvent::StaticClass(), second));
}
