/*
 * Drives the alarm side of a controller step by step against stored events and a fake clock, then
 * compares what was stored, what went into the alarm document and which events were exported.
 * Dashboard events need three calls in order: results are handed in, a pend request is made for
 * the controller, and its step turns the waiting results into raised, kept or closed events. The
 * other groups cover the alarm text in the status cache, the shelving of active alarms and the
 * time-out of pending ones. All fixtures share one base that owns the clock, the document, the
 * export list and the logging switch.
 */
#include "server/alarms/uAlarmDocument.h"
#include "server/alarms/uR3300DashboardEvents.h"
#include "server/alarms/uR3300PendingTimeout.h"
#include "server/alarms/uR3300ShelveEvents.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "model/events/uCvEvMBVoltage.h"
#include "model/events/uCvEvent.h"
#include "model/measurements/uReadingStatusResult.h"
#include "model/sites/uSiteStatus.h"
#include "server/engine/tests/EngineOperations.h"
#include "server/engine/tests/StoredEvents.h"
#include "server/state/uStatusCache.h"
#include "testing/uFakeClock.h"
#include "testing/uLockHolder.h"
#include "testing/uLogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

using namespace std::chrono_literals;

namespace {

// The fake clock begins here, and stored times and pending starts are given as offsets from it, so
// expected times can be compared exactly.
const TDateTime Start = EncodeDateTime(2024, 3, 5, 10, 0, 0, 0);

// An element of the pushed alarm document, as far as these tests read it.
struct TElement {
    std::string Class;
    // 0 for an event raised or kept active, 1 for one that was closed.
    int Action;
    int Key;
    // Three characters padded with blanks, as in "A  ", so a comparison with "A" would fail.
    std::string Mode;
    // Lets EXPECT_EQ compare whole vectors, so an extra, missing or reordered element fails the
    // test too.
    bool operator==(const TElement &) const = default;
};

// Used by gtest when a comparison fails; the quotes make the trailing blanks of the mode visible.
std::ostream &operator<<(std::ostream &os, const TElement &e)
{
    return os << e.Class << "," << e.Action << "," << e.Key << ",'" << e.Mode << "'";
}

// The R3300 alarm thread's side: its engine, document and exports.
class R3300AlarmStep : public EngineOperations {
protected:
    // Each message is a JSON array read by position: 0 class, 1 action, 2 key, 9 mode. The order
    // of the messages is kept, since tests check it.
    std::vector<TElement> Elements() const
    {
        std::vector<TElement> elements;
        for (const std::string &text : FDocument.AlarmMessages()) {
            const nlohmann::json element = nlohmann::json::parse(text);
            elements.push_back({element[0], element[1], element[2], element[9]});
        }
        return elements;
    }

    std::unique_ptr<TCvEvent> Load(int key) { return FEngine.Events().GetEventByID(key, true); }

    // The modes of the event's states, in order.
    std::vector<std::string> States(int key)
    {
        // Reads the state rows, which can differ from the current mode: shelving changes the mode
        // to "H  " and adds no state here.
        std::vector<std::string> modes;
        const std::unique_ptr<TCvEvent> event = Load(key);
        for (int i = 0; i < event->GetEventStates().Count(); ++i)
            modes.push_back(event->GetEventStates().GetItem(i)->GetMode());
        return modes;
    }

    // Keys of the controller's stored events in any state, ascending.
    std::vector<int> EventsOf(int r3300Id)
    {
        TIntegerList keys;
        FEngine.Events().GetEventKeysForEventState(r3300Id, -2, keys, -2, "ALL");
        // Sorting makes the result independent of the order in which the store returns the keys.
        return Sorted(keys);
    }

    // Records keys in call order, so a test can check the order of the exports as well as their
    // number.
    const std::function<void(const TCvEvent &)> FExport = [this](const TCvEvent &event) {
        FExported.push_back(event.GetPrimaryKey());
    };

    // Lives in the base so that it exists before, and outlasts, the objects of derived fixtures
    // that are built with it. They see later changes: a test turns logging on after construction
    // and expects a line.
    std::atomic<bool> FLogging{false};
    TFakeClock FClock{Start};
    TAlarmDocumentPublisher FDocument;
    std::vector<int> FExported;
};

// ---- dashboard events ----

class R3300Dashboard : public R3300AlarmStep {
protected:
    struct TReading {
        int R3300ID, StringNumber, MonoblockNumber, ReadingType;
        float Value, Low, High;
    };

    // Only queues results: no engine or document is passed, so nothing can be stored or announced
    // before Step runs.
    void HandIn(const std::vector<TReading> &readings)
    {
        TReadingStatusResults results;
        for (const TReading &r : readings) {
            auto &result = static_cast<TReadingStatusResult &>(*results.Add());
            result.SetR3300ID(r.R3300ID);
            result.SetStringNumber(r.StringNumber);
            result.SetMonoblockNumber(r.MonoblockNumber);
            result.SetReadingType(r.ReadingType);
            result.SetReadingValue(r.Value);
            result.SetLowLimit(r.Low);
            result.SetHighLimit(r.High);
            result.SetStringMode("Float");
            // Taken from the fake clock, so results handed in after an Advance carry the later
            // time.
            result.SetRecordedTimestamp(Now());
            result.SetMonitorTimestamp(Now());
            result.EndUpdate();
        }
        FDashboard.ProcessDashboardResults(results);
    }

    // One step of the controller, starting a new document.
    std::vector<TElement> Step(int r3300Id)
    {
        // Both records are emptied first, so the returned elements and FExported tell of this step
        // alone.
        FDocument.DispatchAlarmMessages();
        FExported.clear();
        FDashboard.ProcessR3300Dashboard(r3300Id, FEngine, FDocument, FExport);
        return Elements();
    }

    // The stored event of the controller of that type and string.
    int EventOf(int r3300Id, int eventType, int stringNumber)
    {
        // Closed events are found too, as EventsOf takes any state; with several matches the
        // lowest key wins. 0 means none, which callers rule out before using the key.
        for (int key : EventsOf(r3300Id)) {
            const std::unique_ptr<TCvEvent> event = Load(key);
            if (event->GetEventTypeID() == eventType && event->GetStringNumber() == stringNumber)
                return key;
        }
        return 0;
    }

    // Each reading lies outside its limits and so raises an event: 1.8 is under the low limit 1.9,
    // 520 over the high limit 515, and 41.5 over 40.
    static constexpr TReading MBVoltage{5, 1, 3, 1, 1.8f, 1.9f, 2.4f};
    static constexpr TReading StringVoltage{5, 2, 0, 3, 520, 480, 515};
    static constexpr TReading Temperature{5, 1, 0, 2, 41.5f, 5, 40};
    static constexpr TReading OtherController{6, 1, 3, 1, 1.8f, 1.9f, 2.4f};
    // Event types are not the reading types: the string voltage is read as type 3 but its event
    // has type 6.
    static constexpr int MBVoltageType = 1, StringVoltageType = 6, TemperatureType = 2;

    TR3300DashboardEvents FDashboard{FLogging};
};

// Two rounds for controller 5, where the second repeats one reading, adds one and drops one, so
// that keeping, raising and closing happen in a single step.
TEST_F(R3300Dashboard, EventsAreRaisedKeptAndClosedFromTheHandedInResults)
{
    HandIn({MBVoltage, StringVoltage, OtherController});
    // Not pending yet: the results wait.
    EXPECT_EQ(Step(5), std::vector<TElement>{});
    EXPECT_EQ(EventsOf(5), std::vector<int>{});

    FDashboard.PendDashboardEvents(5);
    const std::vector<TElement> raised = Step(5);
    const int mbVoltage = EventOf(5, MBVoltageType, 1);
    const int stringVoltage = EventOf(5, StringVoltageType, 2);
    ASSERT_NE(mbVoltage, 0);
    ASSERT_NE(stringVoltage, 0);
    EXPECT_EQ(EventsOf(5).size(), 2u);
    // The results were walked from the last: the string voltage first.
    EXPECT_EQ(raised, (std::vector<TElement>{{"TCvEvChainVoltage", 0, stringVoltage, "A  "},
                                             {"TCvEvMBVoltage", 0, mbVoltage, "A  "}}));
    EXPECT_EQ(FExported, (std::vector<int>{stringVoltage, mbVoltage}));
    EXPECT_EQ(States(mbVoltage), std::vector<std::string>{"A  "});
    // The pend request is used up.
    EXPECT_EQ(Step(5), std::vector<TElement>{});

    FClock.Advance(1min);
    // Taken after the clock moved, so a closing time can be told from the time of raising.
    const TDateTime later = Now();
    // StringVoltage is left out, and its absence alone closes the event; no reading within the
    // limits is handed in.
    HandIn({MBVoltage, Temperature});
    FDashboard.PendDashboardEvents(5);
    const std::vector<TElement> changed = Step(5);
    const int temperature = EventOf(5, TemperatureType, 1);
    ASSERT_NE(temperature, 0);
    // Kept, raised, closed; the cached copies are plain events.
    EXPECT_EQ(changed, (std::vector<TElement>{{"TCvEvent", 0, mbVoltage, "A  "},
                                              {"TCvEvTemperature", 0, temperature, "A  "},
                                              {"TCvEvent", 1, stringVoltage, "H  "}}));
    // The exports follow the order of the document: the kept event comes before the new one,
    // although Temperature was handed in last.
    EXPECT_EQ(FExported, (std::vector<int>{mbVoltage, temperature, stringVoltage}));
    // The kept event stays as it was stored.
    EXPECT_EQ(States(mbVoltage), std::vector<std::string>{"A  "});
    EXPECT_EQ(States(stringVoltage), (std::vector<std::string>{"A  ", "H  "}));
    const std::unique_ptr<TCvEvent> closed = Load(stringVoltage);
    EXPECT_EQ(closed->GetCurrentEventStateMode(), "H  ");
    EXPECT_EQ(closed->GetVeltoLowerTime(), later);
    EXPECT_EQ(closed->GetPendingStart(), later);
    // Saving the plain copy left the kind's own fields as they were.
    const std::unique_ptr<TCvEvent> kept = Load(mbVoltage);
    // Must be an ASSERT, because the static_casts below are unchecked and need an object of
    // exactly this kind.
    ASSERT_EQ(kept->ClassName(), "TCvEvMBVoltage");
    // The monoblock number 3 and the string mode "Float" of the reading show up in the event as 3
    // and "F".
    EXPECT_EQ(static_cast<TCvEvMBVoltage &>(*kept).GetMBIndex(), 3);
    EXPECT_EQ(static_cast<TCvEvMBVoltage &>(*kept).GetMode(), "F");

    // The other controller's result waited for its own turn.
    EXPECT_EQ(EventsOf(6), std::vector<int>{});
    // This result came with the first hand-in and outlasted a second one and every run for
    // controller 5, so a hand-in does not discard what waits for another controller.
    FDashboard.PendDashboardEvents(6);
    EXPECT_EQ(Step(6).size(), 1u);
    EXPECT_EQ(EventsOf(6).size(), 1u);
}

// An event that stays is announced at every run but stored once: its rows
// stay as they are, until it is stored in another state (an operator's
// clear), when the next run stores it active again.
TEST_F(R3300Dashboard, AnEventThatStaysIsNotStoredAgain)
{
    HandIn({MBVoltage});
    FDashboard.PendDashboardEvents(5);
    Step(5);
    const int event = EventOf(5, MBVoltageType, 1);
    ASSERT_NE(event, 0);
    // The count notices added rows; the highest record version notices rewritten ones, since
    // Firebird gives a row a new version when it is updated. Equal pairs mean that nothing was
    // written to the table in between.
    const auto rows = [this] {
        TKroItemAccessLock access;
        return std::pair(access->ExecSQLAggregate("select count(*) from ASSOC_").AsInteger(),
                         access->ExecSQLAggregate("select max(RDB$RECORD_VERSION) from ASSOC_").AsInteger());
    };
    const auto before = rows();
    for (int run = 0; run < 3; ++run) {
        FClock.Advance(1min);
        // Needed in each run: a pend request without results would close the event instead of
        // keeping it.
        HandIn({MBVoltage});
        FDashboard.PendDashboardEvents(5);
        EXPECT_EQ(Step(5), (std::vector<TElement>{{"TCvEvent", 0, event, "A  "}}));
        EXPECT_EQ(FExported, std::vector<int>{event});
    }
    EXPECT_EQ(States(event), std::vector<std::string>{"A  "});
    EXPECT_EQ(rows(), before);

    // Only the notice is given here and no other state is stored, which is why the states become
    // "A  ", "A  " with nothing between them.
    FDashboard.EventLeftActive(event);
    HandIn({MBVoltage});
    FDashboard.PendDashboardEvents(5);
    Step(5);
    EXPECT_EQ(States(event), (std::vector<std::string>{"A  ", "A  "}));
    // The notice counts for one run: this second run finds the event active again and adds no
    // third state.
    HandIn({MBVoltage});
    FDashboard.PendDashboardEvents(5);
    Step(5);
    EXPECT_EQ(States(event), (std::vector<std::string>{"A  ", "A  "}));
}

TEST_F(R3300Dashboard, APendRequestWithoutResultsClosesTheControllersEvents)
{
    HandIn({MBVoltage, StringVoltage});
    FDashboard.PendDashboardEvents(5);
    Step(5);
    const std::vector<int> raised = EventsOf(5);
    ASSERT_EQ(raised.size(), 2u);

    // No results are handed in, so the request stands for a controller without any fault left.
    FDashboard.PendDashboardEvents(5);
    const std::vector<TElement> closed = Step(5);
    ASSERT_EQ(closed.size(), 2u);
    // The order of closing is left open; only the number, action and mode are checked.
    for (const TElement &element : closed) {
        EXPECT_EQ(element.Action, 1);
        EXPECT_EQ(element.Mode, "H  ");
    }
    for (int key : raised)
        EXPECT_EQ(Load(key)->GetCurrentEventStateMode(), "H  ");
    // Nothing is left to close.
    FDashboard.PendDashboardEvents(5);
    EXPECT_EQ(Step(5), std::vector<TElement>{});
}

TEST_F(R3300Dashboard, TheHandOverIsLoggedWithLogging)
{
    TLogCapture log;
    // Logging is still off, so this hand-in must leave no line; the single line found below
    // belongs to the second one.
    HandIn({MBVoltage, StringVoltage});
    FLogging.store(true);
    HandIn({MBVoltage, StringVoltage, Temperature});
    const std::vector<TLogCapture::TLine> lines = TLogCapture::Containing("[Dashboard]");
    ASSERT_EQ(lines.size(), 1u);
    // The count is that of the hand-in, 3, and not the 5 results waiting by then, as no step has
    // used up the first two.
    EXPECT_EQ(lines[0].Message, "[Alarms][Dashboard]Sent dashboard result count:3");
    EXPECT_EQ(lines[0].Level, kltDebug);
}

// Holds an uncommitted event row under the key the next new event draws, on
// a connection of its own, so that storing that event fails at once.
class TNextEventKeyHeld {
public:
    // The first function takes the key and the second gives it back. An error in taking it is kept
    // as text and thrown by the constructor, so a test cannot go on without the key being held.
    TNextEventKeyHeld()
        : FHolder(
              [this] {
                  try {
                      FOODB.StartTransaction();
                      const std::string table = FOODB.GetTableName(&TCvEvent::StaticClass());
                      TKroItemAccessLock access;
                      // GEN_ID with step 0 reads the generator without moving it. If it stands at
                      // 41, key 42 is held and the next new event draws 42 as well; a read that
                      // moved it would hold a key nobody draws.
                      const int next =
                          static_cast<int>(
                              access->ExecSQLAggregate("SELECT GEN_ID(GEN_" + table + ", 0) FROM RDB$DATABASE")
                                  .AsInteger()) +
                          1;
                      FOODB.ExecuteUpdateQuery("INSERT INTO " + table + " (PKEY) VALUES (:KEY)", {{"KEY", next}});
                  } catch (const std::exception &e) {
                      FError = e.what();
                  }
              },
              [this] {
                  // Ends the transaction only if one is open, as the taking may have failed before
                  // it began.
                  if (FOODB.NestingCount() > 0)
                      FOODB.CommitAndEnd(true);
              })
    {
        if (!FError.empty())
            throw Exception("Key not held: " + FError);
    }

private:
    // Members are destroyed in reverse order, so FHolder goes first, while the database object and
    // the text its functions use still exist.
    TVeltoServerOODB FOODB;
    std::string FError;
    TLockHolder FHolder; // last: it holds the key once the rest exists
};

// A new event that cannot be stored is neither kept nor announced, and the
// next results raise it as an event of its kind.
TEST_F(R3300Dashboard, ANewEventThatCannotBeStoredIsRaisedFromTheNextResults)
{
    {
        // The block limits how long the key is held; the second attempt below has to find it free.
        TNextEventKeyHeld held;
        HandIn({MBVoltage});
        FDashboard.PendDashboardEvents(5);
        EXPECT_EQ(Step(5), std::vector<TElement>{});
        EXPECT_EQ(FExported, std::vector<int>{});
    }
    EXPECT_EQ(EventsOf(5), std::vector<int>{});

    HandIn({MBVoltage});
    FDashboard.PendDashboardEvents(5);
    const std::vector<TElement> raised = Step(5);
    ASSERT_EQ(EventsOf(5).size(), 1u);
    const int key = EventsOf(5)[0];
    // The class is the event's own kind and not the plain "TCvEvent" of a kept event, which shows
    // that the failed attempt left no cached copy behind.
    EXPECT_EQ(raised, (std::vector<TElement>{{"TCvEvMBVoltage", 0, key, "A  "}}));
    EXPECT_EQ(Load(key)->ClassName(), "TCvEvMBVoltage");
    EXPECT_EQ(States(key), std::vector<std::string>{"A  "});
}

// ---- system-alarm status ----

struct TSystemAlarmCase {
    // Also becomes the name of the test instance, so it must be unique and made of letters and
    // digits.
    const char *Name;
    std::vector<int> Indexes;
    const char *Before; // the entry's text, nullptr for none
    const char *After;  // nullptr: still no entry
    // Whether the cache's last update time moves, which tells a rewrite of the same text from no
    // write.
    bool Written;
};

// Found by gtest through the argument's type; without it a failing case would be printed as raw
// bytes.
void PrintTo(const TSystemAlarmCase &c, std::ostream *os)
{
    *os << c.Name;
}

// One system index among the others is enough for "Alarm", as in {3, 6}. Without one, an existing
// "Alarm" turns into "Okay", but a missing entry is not created.
const TSystemAlarmCase SystemAlarmCases[] = {
    {"NoAlarmNoEntryWritesNothing", {}, nullptr, nullptr, false},
    {"OrdinaryAlarmsAreOkay", {1, 3, 20}, nullptr, nullptr, false},
    {"UnknownIndexesAreNoSystemAlarms", {0, 8, 27, 97}, "Alarm", "Okay", true},
    {"AnInputFaultIsASystemAlarm", {3, 6}, nullptr, "Alarm", true},
    {"AMemoryFaultIsASystemAlarm", {14}, "Okay", "Alarm", true},
    {"TheLastSystemIndex", {19}, "Okay", "Alarm", true},
    {"AnUnchangedTextIsNotWritten", {9}, "Alarm", "Alarm", false},
    {"GoneBackToOkay", {2}, "Alarm", "Okay", true},
};

class R3300SystemAlarmStatus : public R3300AlarmStep, public testing::WithParamInterface<TSystemAlarmCase> {};

TEST_P(R3300SystemAlarmStatus, TheControllerAlarmTextFollowsItsSystemAlarms)
{
    const TSystemAlarmCase &c = GetParam();
    TStatusCache cache;
    if (c.Before)
        cache.UpdateStatusItem(5, 0, 3, c.Before);
    // Read after the entry was prepared, and the clock is then moved, so that a write by the call
    // under test gives a different time.
    const TDateTime before = cache.LastUpdate();
    FClock.Advance(1s);

    CheckForDashboardSystemAlarms(5, c.Indexes, cache);

    const std::unique_ptr<TSiteStatus> entry = TSiteStatus::Create();
    if (c.After) {
        ASSERT_TRUE(cache.GetItem(5, 0, 3, entry.get()));
        EXPECT_EQ(entry->GetStatus(), c.After);
    } else {
        EXPECT_FALSE(cache.StatusItemExists(5, 0, 3));
    }
    EXPECT_EQ(cache.LastUpdate() != before, c.Written);
}

INSTANTIATE_TEST_SUITE_P(Cases, R3300SystemAlarmStatus, testing::ValuesIn(SystemAlarmCases),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(R3300AlarmStep, EverySystemIndexAndNoOtherRaisesTheAlarmText)
{
    std::vector<int> system;
    for (int index = -1; index <= 97; ++index) {
        // A new cache for each index, because an entry made by index 6 would still exist for index
        // 7 and count it wrongly. On an empty cache an entry appears only when the alarm text is
        // raised.
        TStatusCache cache;
        CheckForDashboardSystemAlarms(5, {index}, cache);
        if (cache.StatusItemExists(5, 0, 3))
            system.push_back(index);
    }
    EXPECT_EQ(system, (std::vector<int>{6, 9, 14, 15, 16, 17, 18, 19}));
}

// ---- shelving ----

TEST_F(R3300AlarmStep, ShelvingClosesEveryActiveR3300AlarmInOneSaveWithoutAState)
{
    // One day before Start, as a TDateTime counts in days, so the closing time cannot be mistaken
    // for the stored one.
    const TDateTime stored = Start - 1.0;
    const auto r3300 = [&](int r3300Id, const char *mode, int monitorType = 1) {
        return StoredEvent(r3300Id, mode, stored, [&](TCvEvent &e) { e.SetMonitorType(monitorType); });
    };
    const int active5 = r3300(5, "A  "), active6 = r3300(6, "A  ");
    // These must stay untouched: one is not active, and two have a monitor type other than 1.
    const int pending = r3300(5, "P  "), server = r3300(5, "A  ", 0), r3302 = r3300(5, "A  ", 2);
    FClock.Advance(5s);
    const TDateTime now = Now();

    // One save: while one row is held, no event changes.
    {
        // The row of active6 is held but active5 is checked: saving event by event could have
        // closed active5 before or after the failure.
        TRowLock lock(&TCvEvent::StaticClass(), active6);
        ShelveEvents(FEngine);
    }
    EXPECT_EQ(Load(active5)->GetCurrentEventStateMode(), "A  ");

    ShelveEvents(FEngine);
    for (int key : {active5, active6}) {
        const std::unique_ptr<TCvEvent> event = Load(key);
        EXPECT_EQ(event->GetCurrentEventStateMode(), "H  ");
        EXPECT_EQ(event->GetVeltoLowerTime(), now);
        // The current mode is now "H  " while the only stored state is still "A  ".
        EXPECT_EQ(States(key), std::vector<std::string>{"A  "});
    }
    EXPECT_EQ(Load(pending)->GetCurrentEventStateMode(), "P  ");
    EXPECT_EQ(Load(server)->GetCurrentEventStateMode(), "A  ");
    EXPECT_EQ(Load(r3302)->GetCurrentEventStateMode(), "A  ");
}

// ---- pending time-out ----

class R3300PendingTimeoutTest : public R3300AlarmStep {
protected:
    // A negative offset makes the event due from the beginning; with 100 it becomes due 100
    // seconds after Start.
    int Pending(int r3300Id, int source, double pendingStartSeconds)
    {
        return StoredEvent(r3300Id, "P  ", Start, [&](TCvEvent &e) {
            e.SetMonitorType(1);
            e.SetEventSource(source);
            e.SetPendingStart(Start + pendingStartSeconds * OneSecond);
        });
    }

    void Check(std::chrono::milliseconds since, int source)
    {
        // Sets the time counted from the start of the test, not from the previous check.
        FClock.Set(FStart + since);
        FTimeout.TimeoutPendingAlarms(5, source, FEngine, FDocument, FExport);
    }

    std::string Mode(int key) { return Load(key)->GetCurrentEventStateMode(); }

    const std::chrono::system_clock::time_point FStart = FClock.Current();
    // The interval is in seconds, and a check closes events only when more than 60 whole seconds
    // have passed.
    TR3300PendingTimeout FTimeout{60, FLogging};
};

TEST_F(R3300PendingTimeoutTest, DuePendingEventsCloseAtTheFirstCheckMoreThanTheIntervalAfterTheLast)
{
    const int due = Pending(5, 1, -1), notDue = Pending(5, 1, 100), otherSource = Pending(5, 2, -1);
    const int otherController = Pending(6, 1, -1);

    Check(0ms, 1);      // notes the time only
    Check(60999ms, 1);  // 60 whole seconds: not more than the interval
    EXPECT_EQ(Mode(due), "P  ");
    EXPECT_EQ(Elements(), std::vector<TElement>{});

    // Closing here shows that the refused check at 60.999 seconds did not restart the interval: 61
    // seconds are counted from the check at 0.
    Check(61000ms, 1);
    EXPECT_EQ(Mode(due), "H  ");
    // Unlike shelving, the time-out stores a state of its own for the closing.
    EXPECT_EQ(States(due), (std::vector<std::string>{"P  ", "H  "}));
    EXPECT_EQ(Load(due)->GetVeltoLowerTime(), Now());
    EXPECT_EQ(Elements(), (std::vector<TElement>{{"TCvEvent", 1, due, "H  "}}));
    EXPECT_EQ(FExported, std::vector<int>{due});
    // Its pending start lies at 100 seconds and the clock stands at 61.
    EXPECT_EQ(Mode(notDue), "P  ");
    EXPECT_EQ(Mode(otherSource), "P  ");

    // The interval counts from the last check; any source for a disabled controller.
    Check(121000ms, -2);
    EXPECT_EQ(Mode(otherSource), "P  ");
    // 122 less 61 is 61 seconds, more than the interval; at 121 it was exactly 60. By now the
    // event with the offset of 100 is due as well.
    Check(122000ms, -2);
    EXPECT_EQ(Mode(otherSource), "H  ");
    EXPECT_EQ(Mode(notDue), "H  ");
    // It has been due all along, but the checks were made for controller 5 only.
    EXPECT_EQ(Mode(otherController), "P  ");
}

TEST_F(R3300PendingTimeoutTest, AFailedCheckIsLoggedWithLogging)
{
    // Fails during the export, so a check has to reach a due event before anything goes wrong.
    const std::function<void(const TCvEvent &)> failing = [](const TCvEvent &) {
        throw std::runtime_error("export refused");
    };
    TLogCapture log;
    for (const bool logging : {false, true}) {
        FLogging.store(logging);
        // Each round gets a due event of its own, so the export is called in both.
        Pending(5, 1, -1);
        FClock.Set(FStart);
        // A new object for each round, as the first call only notes the time and the call 61
        // seconds later does the work. The exception must not leave that call, or the test would
        // fail.
        TR3300PendingTimeout timeout(60, FLogging);
        timeout.TimeoutPendingAlarms(5, 1, FEngine, FDocument, failing);
        FClock.Set(FStart + 61s);
        timeout.TimeoutPendingAlarms(5, 1, FEngine, FDocument, failing);
    }
    const std::vector<TLogCapture::TLine> lines = TLogCapture::Containing("TimeoutPendingAlarms");
    // One line from two failing rounds: the round with logging off stayed silent.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Message, "[Alarms][R3302Alarms]TimeoutPendingAlarms failed");
}

} // namespace
