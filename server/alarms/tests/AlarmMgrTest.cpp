#include "server/alarms/uCvAlarmMgr.h"

#include "KroShare/uFbStatement.h"
#include "KroShare/uFbTransaction.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroLog.h"
#include "model/events/uCvEvent.h"
#include "server/engine/tests/EngineOperations.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uFakeClock.h"
#include "testing/uLogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

using namespace std::chrono;

namespace {

// Zero point of the fake clock: At(seconds(6)) means 10:00:06 on this day, however often the clock
// was moved before. Stored test events carry states from 1 March, so a state written under the
// fake clock can't be mistaken for an old one.
const auto Start = sys_days{2024y / 3 / 5} + 10h;
// Stored times keep a tenth of a millisecond.
constexpr double Millisecond = 1.0 / 86400000;

// A family thread or worker that only tells the log what is done to it and
// remembers the clears it was handed.
class TRecordingThread final : public TCvAlarmMgrR3300Thread {
public:
    // The lock and the list are references to fixture members shared by all recording threads, so
    // the fixture has to keep them alive until the manager is closed.
    TRecordingThread(std::string name, std::mutex &lock, std::vector<int> &cleared)
        : FName(std::move(name)), FLock(lock), FCleared(cleared)
    {
    }

    // The "[family]" prefix is what LifecycleLines() filters on; changing these texts means
    // changing the expected lines of the lifecycle cases too.
    void Start() override { KroLog("[family]" + FName + " started"); }
    void Terminate() override { KroLog("[family]" + FName + " terminating"); }
    void WaitFor() override { KroLog("[family]" + FName + " stopped"); }
    void ClearAlarm(int eventId) override
    {
        // The manager may call this from a thread of its own while the test reads the list in
        // Cleared().
        std::lock_guard guard(FLock);
        FCleared.push_back(eventId);
    }
    void RequestEventCache() override {}
    void PendDashboardEvents(int) override {}
    void ProcessDashboardResults(const TReadingStatusResults &) override {}
    void GetCurrentAlarms(int, TCvEvents &) override {}

private:
    const std::string FName;
    std::mutex &FLock;
    std::vector<int> &FCleared;
};

class AlarmMgr : public QueryDatabase {
protected:
    // FLock and FCleared are declared after FServices and are therefore destroyed before it.
    // Closing the alarms here, while all members still exist, keeps a running manager from
    // reaching recorders whose references are dead.
    ~AlarmMgr() override { FServices.CloseAlarms(); }

    // The short pass sleep keeps Passes() quick. The default of 1000 tries is far more than the
    // few passes a test spends with a row locked, so an event is dropped only where a test asks
    // for a low limit.
    TCvAlarmMgrOptions Options(bool logging = false, int maxSaveTries = 1000)
    {
        TCvAlarmMgrOptions options;
        FLogging.store(logging);
        options.Logging = &FLogging;
        options.Monitor.PassSleep = milliseconds(5);
        options.Monitor.MaxSaveTries = maxSaveTries;
        // Builds a factory that runs later, when the manager is created. It keeps the bare name
        // pointer, which works because the callers pass string literals; a pointer into a
        // temporary string would dangle by then.
        const auto family = [this](const char *name) {
            return [this, name](const TServerServices &, TCvAlarmMgrCaches &) {
                return std::make_unique<TRecordingThread>(name, FLock, FCleared);
            };
        };
        options.Factories.R3300 = family("R3300");
        options.Factories.R3302 = family("R3302");
        options.Factories.Lithium = family("Lithium");
        options.Factories.Worker = [this](const TServerServices &, TCvAlarmMgrCaches &) {
            return std::make_unique<TRecordingThread>("worker", FLock, FCleared);
        };
        return options;
    }

    // Sets the options before the first Alarms() call, because that call is what creates the
    // manager with its threads. Starting data that the first pass must see has to be stored before
    // this.
    TCvAlarmMgr &Manager(bool logging = false, int maxSaveTries = 1000)
    {
        FServices.ConfigureAlarms(Options(logging, maxSaveTries));
        return FServices.Alarms();
    }

    // Waits until the coordinating thread has ended that many more passes,
    // so that the last of them began after the call.
    void Passes(int count = 2)
    {
        TCvAlarmMgrMonitorThread &monitor = FServices.Alarms().Monitor();
        // With 10 passes ended, the target is 12: pass 11 may have been under way already and
        // missed the new work, but pass 12 began after the call. Hence a count of 1 would not be
        // enough.
        const int target = monitor.Passes() + count;
        const auto limit = steady_clock::now() + seconds(10);
        while (monitor.Passes() < target) {
            // The limit uses the real steady clock, as the fake one stands still during the wait.
            // A failure here leaves only this helper; the calling test runs on.
            ASSERT_LT(steady_clock::now(), limit) << "the coordinating thread stands still";
            std::this_thread::sleep_for(milliseconds(1));
        }
    }

    // The offset counts from Start, not from the previous call. The wait afterwards makes sure a
    // whole pass has run under the new time.
    void At(milliseconds since)
    {
        FClock.Set(Start + since);
        Passes();
    }

    // Returns the payloads of one message in the order sent: "MLEVENT_ALARM_STATE_COUNTS:2,1,2"
    // yields "2,1,2". The colon belongs to the match, so a longer message name with the same
    // beginning is not picked up.
    std::vector<std::string> Published(const std::string &name) const
    {
        std::vector<std::string> data;
        for (const std::string &message : FBus.Messages())
            if (message.starts_with(name + ":"))
                data.push_back(message.substr(name.size() + 1));
        return data;
    }

    // The stored event has exactly one state, so tests can tell from a later count of 1 or 2
    // whether the manager added one. The mode is padded with blanks to three characters.
    static int Event(int monitorType, const std::string &mode, int severity = 1, int group = 1)
    {
        return Stored<TCvEvent>([&](TCvEvent &event) {
            event.SetR3300ID(5);
            event.SetMonitorType(monitorType);
            event.SetSeverity(severity);
            event.SetEventGroup(group);
            event.SetValue("stored");
            event.AppendState(mode, EncodeDateTime(2024, 3, 1, 8, 0, 0, 0));
        });
    }

    std::unique_ptr<TCvEvent> Load(int key) { return FEngine.Events().GetEventByID(key, true); }

    // Adds an item of the event's own class and copies into it, so the source may be a temporary
    // such as *TCvEvent::Create() that is gone after the call.
    static void Append(TCvEvents &events, const TCvEvent &event)
    {
        TItem &copy = *events.Add(event.ItemClass());
        copy.Assign(event);
        copy.EndUpdate();
    }

    std::vector<int> Cleared()
    {
        std::lock_guard guard(FLock);
        return FCleared;
    }

    static std::vector<std::string> LifecycleLines()
    {
        std::vector<std::string> lines;
        // Keeps the log order while leaving out unrelated lines. The last condition catches
        // "Started 2 alarm threads" and "Stopped 0 alarm threads", which carry no prefix.
        for (const TLogCapture::TLine &line : TLogCapture::Lines())
            if (line.Message.starts_with("[ALARM_MGR]") || line.Message.starts_with("[family]") ||
                line.Message.ends_with(" alarm threads"))
                lines.push_back(line.Message);
        return lines;
    }

    // The next transaction number of the database: it moves with every
    // transaction any attachment starts, this reading's own included.
    int NextTransaction()
    {
        // Each reading takes a new attachment and transaction, since Firebird keeps its monitoring
        // tables fixed within a transaction and a reused one would return the old number.
        TFbAttachment attachment = TFbAttachment::Attach(FDatabase.Database().Params());
        TFbTransaction transaction(attachment);
        TFbStatement statement(transaction, "SELECT MON$NEXT_TRANSACTION FROM MON$DATABASE");
        statement.Open(transaction);
        const int next = static_cast<int>(statement.Column(0).AsInteger());
        statement.Close();
        transaction.Commit();
        return next;
    }

    // The options hold a pointer to this flag, so it is declared ahead of FServices and outlives
    // it.
    std::atomic<bool> FLogging{false};
    TFakeClock FClock{Start};
    TLogCapture FLog;
    TServerServices FServices{ServerParameters()};
    TGlobalDataCache FCache;
    TVeltoServerEngine FEngine{FCache, FServices};
    TBusRecorder FBus;
    std::mutex FLock;
    std::vector<int> FCleared; // guarded by FLock
};

TEST_F(AlarmMgr, ChangedKeysGoOutTogetherAtMostEverySixSeconds)
{
    TCvAlarmMgr &manager = Manager();
    TCvEvents first, second;
    Append(first, *TCvEvent::Create());
    Append(second, *TCvEvent::Create());

    At(seconds(1));
    manager.SaveEvents(first);
    // The first event must be stored under the time of 1 s, before the clock moves on.
    Passes();
    At(milliseconds(5999));
    manager.SaveEvents(second);
    Passes();
    TIntegerList keys;
    FEngine.Events().GetEventKeysForEventState(-2, -2, keys, -2, "ALL");
    ASSERT_EQ(keys.Count(), 2);
    EXPECT_TRUE(Published("MLEVENT_ALARM_STATE_CHANGE").empty());

    // The six seconds count from the manager's start, not from the first save: counted from the
    // save at 1 s, the message would not be due before 7 s.
    At(seconds(6));
    const std::vector<int> sorted = Sorted(keys);
    EXPECT_EQ(Published("MLEVENT_ALARM_STATE_CHANGE"),
              std::vector<std::string>{std::to_string(sorted[0]) + "," + std::to_string(sorted[1])});

    // Nothing collected since: nothing more goes out.
    At(seconds(20));
    EXPECT_EQ(Published("MLEVENT_ALARM_STATE_CHANGE").size(), 1u);
}

TEST_F(AlarmMgr, CountsGoOutAboutEveryNineSecondsFromTheStart)
{
    // Stored before the manager exists, so its first pass already finds them. Seven events go in,
    // while the three published totals add up to 5.
    Event(0, "A  ", 1, 1);
    Event(0, "A  ", 1, 7);
    Event(0, "A  ", 2, 2);
    Event(0, "P  ", 1, 4);
    Event(0, "P  ", 1, 6);
    Event(0, "P  ", 2, 4);
    Event(0, "A  ", 1, 3); // a group that is not counted
    Manager();

    At(milliseconds(8999));
    EXPECT_TRUE(Published("MLEVENT_ALARM_STATE_COUNTS").empty());
    At(seconds(9));
    EXPECT_EQ(Published("MLEVENT_ALARM_STATE_COUNTS"), std::vector<std::string>{"2,1,2"});
    At(milliseconds(17999));
    EXPECT_EQ(Published("MLEVENT_ALARM_STATE_COUNTS").size(), 1u);
    // Nothing has changed since the first message, yet the counts go out again; unlike the changed
    // keys, they depend on the time alone.
    At(seconds(18));
    EXPECT_EQ(Published("MLEVENT_ALARM_STATE_COUNTS").size(), 2u);
}

TEST_F(AlarmMgr, EmptyListsCostNoDatabaseWork)
{
    Manager();
    Passes();
    // A reading starts one transaction itself. If it returns 100 and the five passes start none,
    // the next returns 101; any database work by the manager would make it higher.
    const int before = NextTransaction();
    Passes(5);
    EXPECT_EQ(NextTransaction(), before + 1) << "only this test's own reading";

    // The measure sees the thread's work: a clear of a key that loads nothing.
    FServices.Alarms().ClearAlarm(987654);
    Passes();
    // Without the clear this third reading would be exactly before + 2, so a larger number has to
    // come from the manager's attempt to load the key.
    EXPECT_GT(NextTransaction(), before + 2);
}

TEST_F(AlarmMgr, ClearsGoByMonitorType)
{
    const int server = Event(0, "A  ");
    const int r3300 = Event(1, "A  ");
    const int r3302 = Event(2, "A  ");
    TCvAlarmMgr &manager = Manager();
    // One key for each monitor type and one that no event has; the unknown key must not keep the
    // others from being handled.
    for (int key : {server, r3300, r3302, 987654})
        manager.ClearAlarm(key);
    Passes();

    const std::unique_ptr<TCvEvent> cleared = Load(server);
    EXPECT_EQ(cleared->GetCurrentEventStateMode(), "H  ");
    EXPECT_EQ(cleared->GetEventStates().Count(), 1) << "no state is added";
    for (int key : {r3300, r3302})
        EXPECT_EQ(Load(key)->GetCurrentEventStateMode(), "A  ") << key;
    // All recording threads write to one list, so its single entry also shows that the R3302 key
    // was handed to none of them.
    EXPECT_EQ(Cleared(), std::vector<int>{r3300}) << "the R3300 event goes to the R3300 thread";

    At(seconds(6));
    EXPECT_EQ(Published("MLEVENT_ALARM_STATE_CHANGE"), std::vector<std::string>{std::to_string(server)});
}

TEST_F(AlarmMgr, ArchivingClosesWithAHistoryState)
{
    const int active = Event(1, "A  ");
    const int pending = Event(2, "P  ");
    TCvAlarmMgr &manager = Manager();
    // Sets the clock directly, as there is nothing to wait for yet. It then stays at 2 s until the
    // stored state times have been compared with Now().
    FClock.Set(Start + seconds(2));
    TIntegerList keys;
    keys.Add(active);
    keys.Add(pending);
    manager.ArchiveAlarms(keys);
    Passes();

    for (int key : {active, pending}) {
        const std::unique_ptr<TCvEvent> event = Load(key);
        EXPECT_EQ(event->GetCurrentEventStateMode(), "H  ") << key;
        // The original state stays and the "H  " state is added behind it, in contrast to
        // ClearAlarm(), which changes the current mode without adding a state.
        ASSERT_EQ(event->GetEventStates().Count(), 2) << key;
        EXPECT_EQ(event->GetEventStates().GetLast()->GetMode(), "H  ");
        EXPECT_NEAR(event->GetEventStates().GetLast()->GetStateTime().Value, Now().Value, Millisecond);
    }
    At(seconds(6));
    EXPECT_EQ(Published("MLEVENT_ALARM_STATE_CHANGE"),
              std::vector<std::string>{std::to_string(active) + "," + std::to_string(pending)});
}

// A save that fails keeps the event for the next passes; only stored events
// are announced, and one that never stores is dropped with a log line.
TEST_F(AlarmMgr, UnsavedEventsWaitForTheNextPasses)
{
    const int stored = Event(0, "A  ");
    TCvAlarmMgr &manager = Manager();
    std::unique_ptr<TCvEvent> change = Load(stored);
    change->BeginUpdate();
    change->SetValue("changed");
    change->EndUpdate();
    // The new event first, with a state: the list that fails has already
    // written both once.
    TCvEvents handed;
    const std::unique_ptr<TCvEvent> raised = TCvEvent::Create();
    raised->AppendState("L  ", Now());
    raised->EndUpdate();
    Append(handed, *raised);
    Append(handed, *change);

    // Held through a pointer so that reset() can release the row in the middle of the test. Until
    // then, a save of this one event fails while the new event can be stored.
    auto lock = std::make_unique<TRowLock>(&TCvEvent::StaticClass(), stored);
    manager.SaveEvents(handed);
    Passes();
    TIntegerList keys;
    FEngine.Events().GetEventKeysForEventState(-2, -2, keys, -2, "ALL");
    ASSERT_EQ(keys.Count(), 2) << "the new event is stored beside the one that fails";
    // The new event was inserted later and so has the higher key.
    const int added = Sorted(keys)[1];
    // The new event was written in the failed list and again later; a second "L  " state here
    // would mean that the first attempt had left something behind.
    ASSERT_EQ(Load(added)->GetEventStates().Count(), 1);
    EXPECT_EQ(Load(stored)->GetValue(), "stored");
    lock.reset();
    Passes();
    EXPECT_EQ(Load(stored)->GetValue(), "changed");
    At(seconds(6));
    // The keys stand in the order in which their saves succeeded, not in numeric order: the added
    // key is the higher one and still comes first.
    EXPECT_EQ(Published("MLEVENT_ALARM_STATE_CHANGE"),
              std::vector<std::string>{std::to_string(added) + "," + std::to_string(stored)});

}

TEST_F(AlarmMgr, AnEventThatNeverSavesIsDroppedAfterItsTries)
{
    const int stored = Event(0, "A  ");
    TCvAlarmMgr &manager = Manager(false, 3);
    std::unique_ptr<TCvEvent> change = Load(stored);
    change->BeginUpdate();
    change->SetValue("lost");
    change->EndUpdate();
    TCvEvents handed;
    Append(handed, *change);

    auto lock = std::make_unique<TRowLock>(&TCvEvent::StaticClass(), stored);
    manager.SaveEvents(handed);
    // Waits for the log line instead of counting passes, because the drop comes only after the
    // third failed try.
    ASSERT_TRUE(TLogCapture::WaitFor("dropped: EventID=" + std::to_string(stored)));
    Passes();
    // Each pass tries the list, then the event alone: three passes.
    EXPECT_EQ(TLogCapture::Containing("Saving Events Failed").size(), 6u);
    // With the row free again a save would succeed, so the unchanged value afterwards proves that
    // the event is no longer tried.
    lock.reset();
    At(seconds(20));
    EXPECT_EQ(Load(stored)->GetValue(), "stored");
    EXPECT_EQ(TLogCapture::Containing("dropped: EventID=").size(), 1u);
    EXPECT_TRUE(Published("MLEVENT_ALARM_STATE_CHANGE").empty());
}

// What the system actions hand over: a new event's history becomes one
// state of the given mode; an auto-cleared one gets a "B  " state added.
TEST_F(AlarmMgr, SystemActionsHandOverInTheirModes)
{
    const int cleared = Event(0, "A  ");
    TCvAlarmMgr &manager = Manager();
    FClock.Set(Start + seconds(3));
    TCvEvents raised;
    const std::unique_ptr<TCvEvent> event = TCvEvent::Create();
    event->SetValue("raised");
    // Two old states go in, so the single "L  " state found later shows that the history was
    // replaced and not extended, with the time of the call instead of these dates.
    event->AppendState("N  ", EncodeDateTime(2024, 3, 1, 8, 0, 0, 0));
    event->AppendState("A  ", EncodeDateTime(2024, 3, 1, 9, 0, 0, 0));
    event->EndUpdate();
    Append(raised, *event);
    manager.SaveNewEventsInState(raised, "L  ");
    TCvEvents autoCleared;
    Append(autoCleared, *Load(cleared));
    manager.TransitionAlarmsToAutoCleared(autoCleared);
    Passes();

    TIntegerList keys;
    FEngine.Events().GetEventKeysForEventState(-2, -2, keys, -2, "L  ");
    ASSERT_EQ(keys.Count(), 1);
    const std::unique_ptr<TCvEvent> stored = Load(keys.Get(0));
    EXPECT_EQ(stored->GetValue(), "raised");
    ASSERT_EQ(stored->GetEventStates().Count(), 1);
    EXPECT_EQ(stored->GetEventStates().GetLast()->GetMode(), "L  ");
    EXPECT_NEAR(stored->GetEventStates().GetLast()->GetStateTime().Value, Now().Value, Millisecond);

    const std::unique_ptr<TCvEvent> closed = Load(cleared);
    EXPECT_EQ(closed->GetCurrentEventStateMode(), "B  ");
    // The "A  " state it was stored with and the added "B  " state.
    ASSERT_EQ(closed->GetEventStates().Count(), 2);
    EXPECT_EQ(closed->GetEventStates().GetLast()->GetMode(), "B  ");
}

// Lines is the exact log sequence expected, so order and repetitions matter. With Workers at 0,
// StartWorkerThreads() is not called at all.
struct TLifecycleCase {
    const char *Name;
    bool Logging;
    int Workers;
    std::vector<std::string> Lines;
};

void PrintTo(const TLifecycleCase &c, std::ostream *os)
{
    *os << c.Name;
}

class AlarmMgrLifecycle : public AlarmMgr, public testing::WithParamInterface<TLifecycleCase> {};

// A system action's event creates the manager on demand, once however many
// threads ask, with its family threads; the stop goes coordinating thread,
// workers, family threads.
TEST_P(AlarmMgrLifecycle, StartsAndStopsInOrder)
{
    const TLifecycleCase &c = GetParam();
    FServices.ConfigureAlarms(Options(c.Logging));
    std::vector<std::jthread> callers;
    // Releases the callers at once, so that they compete for the first Alarms() call. Its count
    // must equal the number of threads started below, or they would wait forever.
    std::barrier together(8);
    for (int i = 0; i < 8; ++i)
        callers.emplace_back([&] {
            together.arrive_and_wait();
            FServices.Alarms();
        });
    // Joins all callers. This has to happen before the end of the test, as the barrier they use is
    // declared after them and would be destroyed first.
    callers.clear();
    TCvEvents raised;
    Append(raised, *TCvEvent::Create());
    FServices.Alarms().SaveNewEventsInState(raised, "L  ");
    if (c.Workers > 0)
        FServices.Alarms().StartWorkerThreads(c.Workers);
    // Gives the event a full pass to be stored before the manager is closed.
    Passes();
    // The fixture's destructor closes the alarms again, so a second close has to do no harm.
    FServices.CloseAlarms();

    EXPECT_EQ(LifecycleLines(), c.Lines);
    TIntegerList keys;
    FEngine.Events().GetEventKeysForEventState(-2, -2, keys, -2, "ALL");
    ASSERT_EQ(keys.Count(), 1);
    const std::unique_ptr<TCvEvent> event = Load(keys.Get(0));
    EXPECT_EQ(event->GetCurrentEventStateMode(), "L  ");
    ASSERT_EQ(event->GetEventStates().Count(), 1);
    EXPECT_NEAR(event->GetEventStates().GetLast()->GetStateTime().Value, Now().Value, Millisecond);
}

// Workers are all told to terminate before the first is waited for, whereas each family thread is
// terminated and waited for in turn. The "[ALARM_MGR]" lines appear only with logging on; the
// "Stopped" line appears in both cases.
INSTANTIATE_TEST_SUITE_P(
    , AlarmMgrLifecycle,
    testing::Values(
        TLifecycleCase{"NoWorkersWithLogging", true, 0,
                       {"[family]R3300 started", "[family]R3302 started", "[family]Lithium started",
                        "[ALARM_MGR]Shutdown start", "[ALARM_MGR]Waiting for monitor thread to terminate...",
                        "[ALARM_MGR]Stopping worker threads...", "Stopped 0 alarm threads",
                        "[ALARM_MGR]Freeing objects...", "[family]R3300 terminating", "[family]R3300 stopped",
                        "[family]R3302 terminating", "[family]R3302 stopped", "[family]Lithium terminating",
                        "[family]Lithium stopped", "[ALARM_MGR]Shutdown complete"}},
        TLifecycleCase{"TwoWorkersWithoutLogging", false, 2,
                       {"[family]R3300 started", "[family]R3302 started", "[family]Lithium started",
                        "[family]worker started", "[family]worker started", "Started 2 alarm threads",
                        "[family]worker terminating", "[family]worker terminating", "[family]worker stopped",
                        "[family]worker stopped", "Stopped 2 alarm threads", "[family]R3300 terminating",
                        "[family]R3300 stopped", "[family]R3302 terminating", "[family]R3302 stopped",
                        "[family]Lithium terminating", "[family]Lithium stopped"}}),
    [](const testing::TestParamInfo<TLifecycleCase> &info) { return info.param.Name; });

} // namespace
