/*
 * Tests the event calls by storing events, sending requests over the fixture's client and
 * comparing the decoded replies. The helpers of the first fixture turn replies into key lists, so
 * that most cases are a request and the keys it must find; -2 in a filter means no restriction.
 * The second fixture works on settings of its own, with a drop folder in which the notification
 * calls leave a file to be checked. After calls that fail or get no reply, a key list call shows
 * that the connection is still in step.
 */
#include "server/calls/tests/HandlerCallsFixture.h"

#include "KroShare/uIntegerList.h"
#include "model/events/uCvEvent.h"
#include "model/events/uCvEventType.h"
#include "protocol/uCvCallTable.h"
#include "server/calls/uCvHandlerRecords.h"
#include "server/calls/uRPCEventHandler.h"
#include "server/engine/tests/OwnSettings.h"
#include "server/engine/tests/StoredEvents.h"
#include "server/settings/uServerParameters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

namespace fs = std::filesystem;

namespace {

// A moment in March 2024: At(2, 4) is 04:00 on the 2nd.
TDateTime At(int day, int hour)
{
    return EncodeDateTime(2024, 3, day, hour, 0, 0, 0);
}

class EventCalls : public HandlerCallsFixture {
protected:
    using HandlerCallsFixture::HandlerCallsFixture;

    // Stores an event and returns its key. The local time is set equal to the event's time, and
    // the caller's changes come last, so they can override it. Modes are three characters long,
    // padded with blanks as in "A  ".
    static int Event(int r3300Id, const std::string &mode, TDateTime time,
                     const std::function<void(TCvEvent &)> &more = {})
    {
        return StoredEvent(r3300Id, mode, time, [&](TCvEvent &event) {
            event.SetLocalTime(time);
            if (more)
                more(event);
        });
    }

    // The keys of a call that answers a key list, sorted.
    std::vector<int> Keys(std::string_view call, const std::function<void(TCvParamWIndyCompression &)> &request)
    {
        // Sorting frees the cases from the order of the reply, but their expected lists must be
        // ascending. Listing events in the order they were stored does that.
        TIntegerList keys;
        FClient->Call(call, request, [&](TCvParamRIndyCompression &r) { r.GetIntegers(keys); });
        return Sorted(keys);
    }

    // The events of RPC_GETEVENTSBYID or its twin, in reply order.
    std::vector<int> Events(std::string_view call, const std::vector<int> &keys, TCvEvents &events)
    {
        // Unlike Keys this does not sort, so a test can check the order. The events stay in the
        // caller's list for a closer look.
        TIntegerList list;
        for (int key : keys)
            list.Add(key);
        FClient->Call(
            call, [&](TCvParamWIndyCompression &w) { w.AddIntegers(list); },
            [&](TCvParamRIndyCompression &r) { r.GetItems(events); });
        return KeysOf(events);
    }

    // The record arrives as a plain TItem and is handed on with its ownership as an event. When no
    // event matches, the server sends an empty event, not null.
    std::unique_ptr<TCvEvent> FirstEvent(const std::string &mode)
    {
        std::unique_ptr<TItem> record;
        FClient->Call(
            "RPC_GET_FIRST_EVENT", [&](TCvParamWIndyCompression &w) { w.AddParam(mode); },
            [&](TCvParamRIndyCompression &r) { record = r.GetItem(); });
        return RecordAs<TCvEvent>(std::move(record));
    }

    // Returns the text of the answer; for an unknown event type the call throws.
    std::string SetNotify(int eventTypeId, bool notify)
    {
        std::string answer;
        FClient->Call(
            "RPC_SETEVENTTYPENOTIFY",
            [&](TCvParamWIndyCompression &w) {
                w.AddInteger(eventTypeId);
                w.AddBoolean(notify);
            },
            [&](TCvParamRIndyCompression &r) { answer = r.GetParam(); });
        return answer;
    }
};

TEST_F(EventCalls, TheClassAnswersItsNamesAsTheCallTableDescribesThem)
{
    // The comparison below is by position, so this list has to follow the order in Messages().
    const std::vector<std::string> names{"RPC_GETCRITICALEVENTIDLIST", "RPC_GETEVENTKEYSFOREVENTSTATE",
                                         "RPC_GETEVENTSBYID_WITHOUT_CHILDREN", "RPC_GETHISTORICEVENTS",
                                         "RPC_GETEVENTHISTORY", "RPC_GETEVENTSBYID", "RPC_UPDATEEVENT",
                                         "RPC_EMAILEVENT", "RPC_SMSEVENT", "RPC_GETEVENTIDSBYDATE",
                                         "RPC_GETEVENTTYPES", "RPC_SETEVENTTYPENOTIFY", "RPC_GET_FIRST_EVENT",
                                         "RPC_SAVEEVENT"};
    EXPECT_EQ(TCvHandlerClasses::SplitMessages(TRPCEventHandler::Messages()), names);
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        EXPECT_NE(FindCallDescriptor(name), nullptr);
        const auto found = FServer.FindHandlerClass(name);
        // Stops here on a missing class, since the next line dereferences the result.
        ASSERT_TRUE(found);
        EXPECT_EQ(found->Class->ClassName, "TRPCEventHandler");
    }
}

TEST_F(EventCalls, KeyListsByStateDateAndFilters)
{
    // The first four events lie on the 2nd at 01:00 to 04:00, one in each mode, and the fifth on
    // the 6th. Each of the values set here and on the historic event belongs to one event only, so
    // a filter on it must find just that one.
    const int active = Event(1, "A  ", At(2, 1), [](TCvEvent &e) {
        e.SetEventTypeID(4);
        e.SetSeverity(2);
    });
    const int pending = Event(1, "P  ", At(2, 2));
    const int historic = Event(1, "H  ", At(2, 3), [](TCvEvent &e) {
        e.SetEventSource(5);
        e.SetVeltoAlarmTypeId(12);
    });
    const int finished = Event(2, "F  ", At(2, 4));
    const int later = Event(2, "H  ", At(6, 1));

    // Builds a request with severity as the third of seven filters and the other six open. The
    // returned function captures by value because it runs after this one has returned.
    const auto history = [](int r3300Id, TDateTime start, TDateTime end, int severity) {
        return [=](TCvParamWIndyCompression &w) {
            w.AddInteger(r3300Id);
            w.AddDateTime(start);
            w.AddDateTime(end);
            for (int filter : {-2, -2, severity, -2, -2, -2, -2})
                w.AddInteger(filter);
        };
    };
    // The range is fixed from 01:00 to 04:00 on the 2nd, the exact times of the first and the
    // fourth event. Both are expected in the results, so both ends belong to the range.
    const auto byDate = [](int r3300Id, int eventTypeId, bool includeHistoric) {
        return [=](TCvParamWIndyCompression &w) {
            w.AddInteger(r3300Id);
            w.AddDateTime(At(2, 1));
            w.AddDateTime(At(2, 4));
            w.AddInteger(eventTypeId);
            w.AddBoolean(includeHistoric);
        };
    };
    // An empty Request stands for a call without parameters. In RPC_GETEVENTIDSBYDATE the flag
    // decides whether events in the modes "H  " and "F  " are found too.
    const struct {
        const char *Call;
        std::function<void(TCvParamWIndyCompression &)> Request;
        std::vector<int> Expected;
    } cases[] = {
        {"RPC_GETCRITICALEVENTIDLIST", {}, {active}},
        {"RPC_GETEVENTKEYSFOREVENTSTATE",
         [](auto &w) {
             w.AddInteger(-2);
             w.AddInteger(-2);
             w.AddParam("ALL");
         },
         {active, pending, historic, finished, later}},
        {"RPC_GETEVENTKEYSFOREVENTSTATE",
         [](auto &w) {
             w.AddInteger(2);
             w.AddInteger(-2);
             w.AddParam("H  ");
         },
         {later}},
        {"RPC_GETHISTORICEVENTS",
         [](auto &w) {
             w.AddInteger(-2);
             // The range starts and ends on the times of the two historic events. The finished
             // event lies between them and is still not expected, as this call finds only mode "H
             // ".
             w.AddDateTime(At(2, 3));
             w.AddDateTime(At(6, 1));
             w.AddInteger(-2);
             w.AddInteger(-2);
         },
         {historic, later}},
        {"RPC_GETHISTORICEVENTS",
         [](auto &w) {
             w.AddInteger(1);
             w.AddDateTime(At(1, 1));
             w.AddDateTime(At(9, 1));
             w.AddInteger(5);
             w.AddInteger(12);
         },
         {historic}},
        {"RPC_GETEVENTHISTORY", history(-2, At(2, 1), At(2, 4), -2), {active, pending, historic, finished}},
        {"RPC_GETEVENTHISTORY", history(1, At(1, 1), At(9, 1), 2), {active}},
        {"RPC_GETEVENTIDSBYDATE", byDate(-2, -2, false), {active, pending}},
        {"RPC_GETEVENTIDSBYDATE", byDate(-2, -2, true), {active, pending, historic, finished}},
        {"RPC_GETEVENTIDSBYDATE", byDate(1, 4, true), {active}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Call);
        EXPECT_EQ(Keys(c.Call, c.Request), c.Expected);
    }
}

// Each of the event history's seven filters reads its own column: event i
// holds 10 in column i alone (10 + (j - i) mod 7 in column j), so a filter
// of 10 read into another column, or not at all, finds other events.
TEST_F(EventCalls, EachFilterOfTheEventHistoryReadsItsOwnColumn)
{
    using TSetter = std::function<void(TCvEvent &, int)>;
    // In the order of the request.
    const struct {
        const char *Filter;
        TSetter Set;
    } columns[] = {
        {"alarm type", [](TCvEvent &e, int v) { e.SetVeltoAlarmTypeId(v); }},
        {"event source", [](TCvEvent &e, int v) { e.SetEventSource(v); }},
        {"severity", [](TCvEvent &e, int v) { e.SetSeverity(v); }},
        {"string state", [](TCvEvent &e, int v) { e.SetStringState(v); }},
        {"string number", [](TCvEvent &e, int v) { e.SetStringNumber(v); }},
        {"monoblock number", [](TCvEvent &e, int v) { e.SetMonoblockNumber(v); }},
        {"reading state", [](TCvEvent &e, int v) { e.SetReadingState(v); }},
    };
    constexpr int Count = static_cast<int>(std::size(columns));
    std::vector<int> events;
    for (int i = 0; i < Count; ++i)
        events.push_back(Event(1, "H  ", At(2, 1 + i), [&](TCvEvent &e) {
            // For event 2, column 2 gets 10, column 3 gets 11 and column 1 gets 10 + (1 - 2 + 7) %
            // 7 = 16. Adding Count keeps the left side from going negative, where % would give a
            // negative remainder.
            for (int j = 0; j < Count; ++j)
                columns[j].Set(e, 10 + (j - i + Count) % Count);
        }));
    // Sets one filter and leaves the others open. Column -1 equals no j, so it leaves all seven
    // open.
    const auto history = [&](int column, int value) {
        return [=](TCvParamWIndyCompression &w) {
            w.AddInteger(1);
            w.AddDateTime(At(1, 1));
            w.AddDateTime(At(9, 1));
            for (int j = 0; j < Count; ++j)
                w.AddInteger(j == column ? value : -2);
        };
    };
    // The control for the loop below: all the events lie within the id and the dates, so a shorter
    // list there comes from the filter alone.
    EXPECT_EQ(Keys("RPC_GETEVENTHISTORY", history(-1, 0)), events) << "no filter";
    for (int column = 0; column < Count; ++column) {
        SCOPED_TRACE(columns[column].Filter);
        EXPECT_EQ(Keys("RPC_GETEVENTHISTORY", history(column, 10)), std::vector<int>{events[column]});
    }
}

TEST_F(EventCalls, EventsByKeyComeWithTheirStatesAndUnknownKeysAreLeftOut)
{
    const int first = Event(1, "A  ", At(2, 1));
    const int second = Event(1, "H  ", At(2, 2));
    for (const char *call : {"RPC_GETEVENTSBYID", "RPC_GETEVENTSBYID_WITHOUT_CHILDREN"}) {
        SCOPED_TRACE(call);
        TCvEvents none;
        EXPECT_EQ(Events(call, {}, none), std::vector<int>{});
        TCvEvents events;
        // The reply keeps the order of the request, here the later event first. The key in the
        // middle belongs to no event and is dropped without an error.
        EXPECT_EQ(Events(call, {second, second + 1000, first}, events), (std::vector<int>{second, first}));
        // This is the event asked for first, which was stored in mode "H  ".
        const auto *loaded = static_cast<const TCvEvent *>(events[0]);
        EXPECT_EQ(loaded->GetCurrentEventStateMode(), "H  ");
        ASSERT_EQ(loaded->GetEventStates().Count(), 1);
    }
}

TEST_F(EventCalls, TheFirstEventOfAModeOrAnEmptyEvent)
{
    // The oldest event is in mode "H  " and the later one in "A  ", so "ALL" and "A  " must give
    // different events. The table takes the second key to be the first plus one, so store nothing
    // between the two.
    const int oldest = Event(3, "H  ", At(2, 1));
    Event(3, "A  ", At(4, 1));
    const struct {
        const char *Mode;
        int Expected;
    } cases[] = {{"ALL", oldest}, {"H  ", oldest}, {"A  ", oldest + 1}, {"P  ", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Mode);
        const auto event = FirstEvent(c.Mode);
        // For "P  ", which no event has, the reply is still a record, with 0 for both ids.
        ASSERT_TRUE(event);
        EXPECT_EQ(event->GetEventID(), c.Expected);
        EXPECT_EQ(event->GetR3300ID(), c.Expected == 0 ? 0 : 3);
    }
}

TEST_F(EventCalls, EventTypesAndTheirNotifySwitch)
{
    const int type = Stored<TCvEventType>([](TCvEventType &t) { t.SetDescription("Low voltage"); });
    EXPECT_EQ(SetNotify(type, true), "DONE");
    // Asks the engine, not the client, so the switch must have reached the server's own data and
    // not just the answer.
    EXPECT_TRUE(FEngine.Events().NotifyOnEventType(type)) << "stored";

    TCvEventTypes types;
    FClient->Call(
        "RPC_GETEVENTTYPES", [](auto &w) { w.AddBoolean(false); }, [&](auto &r) { r.GetItems(types); });
    // Guards the access to the first type below.
    ASSERT_EQ(types.Count(), 1);
    const auto *listed = static_cast<const TCvEventType *>(types[0]);
    EXPECT_EQ(listed->GetDescription(), "Low voltage");
    EXPECT_TRUE(listed->GetNotify());

    // The refusal arrives as the call's error, not as another answer in place of "DONE".
    EXPECT_EQ(ErrorOf([&] { SetNotify(type + 1000, true); }),
              "The EventType " + std::to_string(type + 1000) + " does not exist");
}

// Registered names without an operation read nothing and answer nothing:
// the next call on the connection is answered in step.
TEST_F(EventCalls, SavingAndUpdatingAnEventGetNoReply)
{
    // Gives the key list call below something to find, so that its reply cannot be mistaken for an
    // empty one.
    const int active = Event(1, "A  ", At(2, 1));
    for (const char *call : {"RPC_SAVEEVENT", "RPC_UPDATEEVENT"}) {
        SCOPED_TRACE(call);
        // Nothing is sent but the name, and no reply is read. If the server did answer, the key
        // list call would take that answer for its own.
        FClient->Call(call);
        EXPECT_EQ(Keys("RPC_GETCRITICALEVENTIDLIST", {}), std::vector<int>{active});
    }
}

// No event is stored in this test, so the number is unknown. The calls answer with a boolean, but
// this refusal comes as an error and not as false.
TEST_F(EventCalls, NotifyingAnEventThatIsNotStoredFails)
{
    for (const char *call : {"RPC_EMAILEVENT", "RPC_SMSEVENT"}) {
        SCOPED_TRACE(call);
        EXPECT_EQ(ErrorOf([&] {
                      FClient->Call(
                          call,
                          [](auto &w) {
                              w.AddParam("ops@example.org");
                              w.AddInteger(4711);
                          },
                          [](auto &r) { r.GetBoolean(); });
                  }),
                  "Event 4711 does not exist");
    }
}

// OwnSettings comes first among the bases so that it is built before EventCalls, whose constructor
// is given FSettings.
class EventNotificationCalls : protected OwnSettings, public EventCalls {
protected:
    EventNotificationCalls() : EventCalls(FSettings) {}

    // The drop folder is set here because FFolder, a member, does not exist yet while the bases
    // are built. The path is only named, not created; the server has to see a change made to the
    // settings after construction.
    void SetUp() override
    {
        EventCalls::SetUp();
        FSettings.Email.EmailDropFolder = (FFolder / "Drop").string();
    }

    bool Notify(const char *call, const std::string &recipients, int eventId)
    {
        bool answer = false;
        FClient->Call(
            call,
            [&](TCvParamWIndyCompression &w) {
                w.AddParam(recipients);
                w.AddInteger(eventId);
            },
            [&](TCvParamRIndyCompression &r) { answer = r.GetBoolean(); });
        return answer;
    }

    // The one drop file's header lines; fails the test unless there is
    // exactly one, and removes it.
    std::vector<std::string> TakeDropFileHeader()
    {
        std::vector<fs::path> files;
        for (const auto &entry : fs::directory_iterator(FFolder / "Drop"))
            files.push_back(entry.path());
        EXPECT_EQ(files.size(), 1u);
        // An ASSERT cannot be used in a function that returns a value. The empty list makes the
        // caller's check of the line count fail instead.
        if (files.size() != 1)
            return {};
        EXPECT_TRUE(files[0].filename().string().starts_with("Notify")) << files[0];
        const std::string text = ReadWholeFile(files[0]);
        // Leaves the folder empty, so that the next case again finds exactly one file.
        fs::remove(files[0]);
        std::vector<std::string> lines;
        // Lines end in CRLF and an empty line ends the header. For "A=1", "B=2" and the empty
        // line, start moves from 0 to 5 to 10, where end is 10 as well and the loop returns the
        // two lines.
        for (std::size_t start = 0;;) {
            const std::size_t end = text.find("\r\n", start);
            if (end == start)
                return lines;
            lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
    }

    TTempFolder FFolder;
};

TEST_F(EventNotificationCalls, OneUserRequestedDropFileToTheClientsRecipients)
{
    const int event = Event(1, "A  ", At(2, 1), [](TCvEvent &e) { e.SetMonitorType(1); });
    // Each call fills one of the two recipient lines and leaves the other empty. In the last case
    // the text tries to bring a header line of its own: its line break is dropped and the rest
    // stays part of the To line.
    const struct {
        const char *Call;
        std::string Recipients;
        std::string To, Sms;
    } cases[] = {
        {"RPC_EMAILEVENT", "ops@example.org,duty@example.org", "To=ops@example.org,duty@example.org", "SMS="},
        {"RPC_SMSEVENT", "+441632960000", "To=", "SMS=+441632960000"},
        // A line break in the text adds no header line.
        {"RPC_EMAILEVENT", "ops@example.org\r\nAttach=/etc/passwd", "To=ops@example.orgAttach=/etc/passwd", "SMS="},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Call + (" " + c.To));
        EXPECT_TRUE(Notify(c.Call, c.Recipients, event));
        const auto header = TakeDropFileHeader();
        // Lines are checked by position up to index 8, so the count must be right first.
        ASSERT_EQ(header.size(), 9u);
        EXPECT_EQ(header[0], "SiteID=1");
        EXPECT_EQ(header[1], "UserRequested=-1");
        EXPECT_EQ(header[5], c.To);
        EXPECT_EQ(header[6], c.Sms);
        // Has to stay empty in the last case too, where the recipients' text names a file to
        // attach.
        EXPECT_EQ(header[8], "Attach=");
    }
}

// A write that fails reaches the client as the call's error.
TEST_F(EventNotificationCalls, AFailedWriteFailsTheCall)
{
    const int event = Event(1, "A  ", At(2, 1));
    // Blocked is a file, so no folder can be made beneath it and the write has to fail.
    WriteWholeFile(FFolder / "Blocked", "");
    FSettings.Email.EmailDropFolder = (FFolder / "Blocked" / "Drop").string();
    // Compares only with the text ErrorOf gives when nothing was thrown, since the wording of a
    // failed write may differ between systems.
    EXPECT_NE(ErrorOf([&] { Notify("RPC_EMAILEVENT", "ops@example.org", event); }), "no error");
    EXPECT_EQ(Keys("RPC_GETCRITICALEVENTIDLIST", {}), std::vector<int>{event}) << "the connection is in step";
}

} // namespace
