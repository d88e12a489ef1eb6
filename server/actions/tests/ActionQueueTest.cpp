/*
 * Runs the action queue with recording test actions and checks order, duplicates, refusals,
 * failures, shutdown, timing lines and the thread and engine an action gets. The actions are
 * registered by identifier, created by the queue and run on its thread, and they report to one
 * process-wide recorder on which the test thread waits. Tests that need a settled queue first park
 * its thread in a holding action, so that later requests stay in the list and can be counted, then
 * open the gate and compare the order of the runs. The fixture clears the recorder before it makes
 * a queue, and after destroying the queue it checks that no action is left alive.
 */
#include "KroShare/uKroItemAccess.h"
#include "model/settings/uServerActivity.h"
#include "platform/uOSThread.h"
#include "server/engine/tests/EngineDatabase.h"
#include "testing/uStoredRecord.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/actions/uCvAction.h"
#include "server/actions/uCvActionParams.h"
#include "server/actions/uCvActionQueue.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uLogCapture.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

using namespace std::chrono_literals;

namespace {

// What the test actions did. Process-wide, like the registry that creates
// them; thread-safe, since the actions run on the queue thread.
class TRecorder {
public:
    // Filled in on the thread that runs the action. TableCount stays -1 for an action that reads
    // no table, so that 0 remains a real count.
    struct TRun {
        std::string Description;
        int ThreadID = 0;
        std::string ThreadName;
        bool OnQueueThread = false;
        bool HasEngine = false;
        int TableCount = -1; // what a database action read
    };

    // Has to run before a new queue starts: TearDown leaves the gate open, and a holding action
    // would then pass straight through. Alive is not cleared, because each test must bring it back
    // to zero by itself.
    void Reset()
    {
        std::lock_guard guard(FLock);
        FRuns.clear();
        FHoldStarted = false;
        FOpen = false;
    }

    void Ran(TRun run)
    {
        std::lock_guard guard(FLock);
        FRuns.push_back(std::move(run));
        FChanged.notify_all();
    }

    // Returns a copy, so the caller can walk through it without the lock while the queue thread
    // adds more.
    std::vector<TRun> Runs()
    {
        std::lock_guard guard(FLock);
        return FRuns;
    }

    std::vector<std::string> Descriptions()
    {
        std::vector<std::string> descriptions;
        for (const TRun &run : Runs())
            descriptions.push_back(run.Description);
        return descriptions;
    }

    // Waits for at least this many runs and gives up after 10 seconds, so that a stuck queue fails
    // the test instead of hanging it. A run counts once the action reports it, which may be before
    // the queue has logged anything about it.
    bool WaitForRuns(std::size_t count)
    {
        std::unique_lock lock(FLock);
        return FChanged.wait_for(lock, 10s, [&] { return FRuns.size() >= count; });
    }

    // The holding action: keeps the queue thread busy until the gate opens
    // or the queue stops.
    void Hold(const TQueueThread &thread)
    {
        std::unique_lock lock(FLock);
        FHoldStarted = true;
        FChanged.notify_all();
        const auto limit = std::chrono::steady_clock::now() + 10s;
        // Waits in steps of 5 ms because a stop request does not signal FChanged and has to be
        // polled. The wait releases the lock, which lets Open set the flag, and the 10 second
        // limit ends the hold if neither happens.
        while (!FOpen && !thread.StopRequested() && std::chrono::steady_clock::now() < limit)
            FChanged.wait_for(lock, 5ms);
    }

    // FHoldStarted stays set until Reset, so this tells only that a first holding action has
    // started, not a second one in the same test.
    bool WaitUntilHolding()
    {
        std::unique_lock lock(FLock);
        return FChanged.wait_for(lock, 10s, [&] { return FHoldStarted; });
    }

    void Open()
    {
        std::lock_guard guard(FLock);
        FOpen = true;
        FChanged.notify_all();
    }

    // Test actions that exist.
    std::atomic<int> Alive{0};

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    std::vector<TRun> FRuns;
    bool FHoldStarted = false;
    bool FOpen = false;
};

// Created on first use; the language makes that initialisation safe when the test and queue
// threads arrive together.
TRecorder &Recorder()
{
    static TRecorder recorder;
    return recorder;
}

// Records its run; the variants below add their own data rules and work.
class TTestAction : public TCvAction {
public:
    // The constructor and destructor keep the count of living actions, which shows whether the
    // queue destroys those it refuses, drops or never runs.
    TTestAction(std::string identifier, int priority) : TCvAction(std::move(identifier)), FPriority(priority)
    {
        ++Recorder().Alive;
    }
    ~TTestAction() override { --Recorder().Alive; }

    int GetPriority() const override { return FPriority; }

protected:
    void DoTryAction() override { Recorder().Ran(Run()); }

    // FThread and FEngine are tested for null because an action can also be run directly through
    // TryAction, without a queue.
    TRecorder::TRun Run() const
    {
        return {FDescription, platform::CurrentThreadId(), ThreadName(), FThread && FThread->IsCurrentThread(),
                FEngine != nullptr};
    }

    // Not const, since accepted data may change it. In these tests 10 goes ahead of the waiting
    // actions, while 0 and 20 both take their turn at the end.
    int FPriority;
};

// Records its run only after the hold ends, so it is absent from the runs while it blocks. It
// needs FThread, so it must be run by a queue.
class THoldAction : public TTestAction {
public:
    THoldAction() : TTestAction("ACTION_TEST_HOLD", 0) {}

protected:
    void DoTryAction() override
    {
        Recorder().Hold(*FThread);
        TTestAction::DoTryAction();
    }
};

// Accepts what the time synchronisation accepts: non-empty data of a
// controller and an urgent flag.
class TTimeSyncLikeAction : public TTestAction {
public:
    TTimeSyncLikeAction() : TTestAction("ACTION_TEST_TIME_SYNC", 20) {}

    // Empty data is refused with false, but malformed data leaves as the decoder's exception. The
    // priority is final only after this call: "6,-1" lowers it from 20 to 10, while "5,0" leaves
    // it at 20.
    bool AcceptDataPacket(const std::string &data) override
    {
        if (data.empty())
            return false;
        if (DecodeActnGetEventsParams(data).Flag)
            FPriority = 10;
        return true;
    }
};

// Accepts what the memory-download start accepts.
class TStartDownloadsLikeAction : public TTestAction {
public:
    TStartDownloadsLikeAction() : TTestAction("ACTION_TEST_START_DOWNLOADS", 20) {}

    bool AcceptDataPacket(const std::string &data) override
    {
        if (data.empty())
            return false;
        // Decoded only for the exception it throws on bad data; the result is not kept.
        DecodeActnStartMemoryDownloads(data);
        return true;
    }
};

class TFailingAction : public TTestAction {
public:
    TFailingAction(std::string identifier, bool quietly) : TTestAction(std::move(identifier), 0), FQuietly(quietly) {}

protected:
    void DoTryAction() override
    {
        // Recorded before the throw, so that WaitForRuns counts failed runs too.
        TTestAction::DoTryAction();
        // The two exception types are told apart by the log: the text of an EActionFail does not
        // appear there, while that of a plain Exception follows "Critical:".
        if (FQuietly)
            throw EActionFail("failed quietly");
        throw Exception("out of paper");
    }

    bool FQuietly;
};

class TSlowAction : public TTestAction {
public:
    TSlowAction() : TTestAction("ACTION_TEST_SLOW", 0) {}

protected:
    // The time taken is what the test measures.
    void DoTryAction() override
    {
        // Longer than the 200 ms limit that the timing test sets, so this action gets the
        // excessive timing line.
        std::this_thread::sleep_for(300ms);
        TTestAction::DoTryAction();
    }
};

// Its data is the name of the server-activity table: counts the rows through
// the engine, then adds one.
class TDatabaseAction : public TTestAction {
public:
    TDatabaseAction() : TTestAction("ACTION_TEST_DATABASE", 0) {}

    bool AcceptDataPacket(const std::string &data) override
    {
        FTable = data;
        return true;
    }

protected:
    void DoTryAction() override
    {
        // The rows are counted before the new one is saved, so a run does not see its own row. The
        // report comes last, so a test that has waited for it knows that the save call has
        // returned.
        TRecorder::TRun run = Run();
        run.TableCount = FEngine->Catalogue().GetTableCount(FTable);
        auto activity = TServerActivity::Create();
        activity->SetVersion("queue");
        activity->EndUpdate();
        FEngine->Catalogue().SaveServerActivity(*activity);
        Recorder().Ran(std::move(run));
    }

    std::string FTable;
};

template <typename TAction>
void Register(const std::string &identifier)
{
    // Works for actions with a default constructor. Those that take arguments need a creation
    // function of their own, as below.
    TCvActionRegistry::Register(identifier, [](const TServerServices &) { return std::make_unique<TAction>(); });
}

void RegisterTestActions()
{
    // Registering again changes nothing, so every test may call this.
    TCvActionRegistry::Register("ACTION_TEST_PLAIN", [](const TServerServices &) {
        return std::make_unique<TTestAction>("ACTION_TEST_PLAIN", 0);
    });
    TCvActionRegistry::Register("ACTION_TEST_URGENT", [](const TServerServices &) {
        return std::make_unique<TTestAction>("ACTION_TEST_URGENT", 10);
    });
    TCvActionRegistry::Register("ACTION_TEST_FAIL", [](const TServerServices &) {
        return std::make_unique<TFailingAction>("ACTION_TEST_FAIL", false);
    });
    TCvActionRegistry::Register("ACTION_TEST_FAIL_QUIETLY", [](const TServerServices &) {
        return std::make_unique<TFailingAction>("ACTION_TEST_FAIL_QUIETLY", true);
    });
    Register<THoldAction>("ACTION_TEST_HOLD");
    Register<TTimeSyncLikeAction>("ACTION_TEST_TIME_SYNC");
    Register<TStartDownloadsLikeAction>("ACTION_TEST_START_DOWNLOADS");
    Register<TSlowAction>("ACTION_TEST_SLOW");
    Register<TDatabaseAction>("ACTION_TEST_DATABASE");
}

std::vector<TLogCapture::TLine> LinesWith(const std::string &text)
{
    return TLogCapture::Containing(text);
}

// Each test gets a fresh queue over the engine's database, while the registry and the recorder are
// shared by the whole process.
class ActionQueue : public EngineDatabase {
protected:
    void SetUp() override
    {
        RegisterTestActions();
        Recorder().Reset();
        FQueue = std::make_unique<TCvActionQueue>(FServices);
    }

    void TearDown() override
    {
        // Opened first so that an action still holding can finish at once. The queue may already
        // be gone if the test destroyed it, and resetting an empty pointer does nothing.
        Recorder().Open();
        FQueue.reset();
        EXPECT_EQ(Recorder().Alive.load(), 0);
    }

    // Queues the holding action and waits until the queue thread runs it,
    // so that whatever is queued next waits.
    void HoldQueue()
    {
        // The wait matters: without it the holding action might still be in the list, and the
        // counts and orders that follow would depend on timing.
        FQueue->AddActionToQueue("ACTION_TEST_HOLD", false, "");
        ASSERT_TRUE(Recorder().WaitUntilHolding());
        // What the thread logged on its way there is of no interest.
        FLog.Clear();
    }

    TLogCapture FLog;
    const TServerServices FServices{ServerParameters()};
    // Declared after the services it is built from, so that it is destroyed before them.
    std::unique_ptr<TCvActionQueue> FQueue;
};

TEST(ActionRegistry, FirstRegistrationWinsAndCaseIsIgnored)
{
    // Uses an identifier of its own, because registrations outlast the test and the first one
    // stays.
    EXPECT_TRUE(TCvActionRegistry::Register(
        "ACTION_TEST_FIRST", [](const TServerServices &) { return std::make_unique<TTestAction>("first", 1); }));
    EXPECT_FALSE(TCvActionRegistry::Register(
        "action_test_first", [](const TServerServices &) { return std::make_unique<TTestAction>("second", 2); }));
    // The action made here calls itself "first", which shows that the refused registration did not
    // replace the stored function. A shortened identifier finds nothing.
    const TCvActionCreate create = TCvActionRegistry::Find("Action_Test_First");
    ASSERT_TRUE(create);
    const TServerServices services(ServerParameters());
    EXPECT_EQ(create(services)->ActionIdentifier(), "first");
    EXPECT_FALSE(TCvActionRegistry::Find("ACTION_TEST_FIRS"));
}

TEST_F(ActionQueue, AWaitingDuplicateIsDroppedARunningOneIsNot)
{
    HoldQueue();
    // The running copy has left the list: a second one waits.
    FQueue->AddActionToQueue("ACTION_TEST_HOLD", false, "");
    EXPECT_EQ(FQueue->ActionCount(), 1);
    FQueue->AddActionToQueue("ACTION_TEST_HOLD", false, "");
    EXPECT_EQ(FQueue->ActionCount(), 1);

    // The same identifier with other data is no duplicate: "-2" and "7" are added to the one
    // waiting hold, the second "-2" is dropped, and the count is 3.
    FQueue->AddActionToQueue("ACTION_TEST_PLAIN", false, "-2");
    FQueue->AddActionToQueue("ACTION_TEST_PLAIN", false, "7");
    FQueue->AddActionToQueue("ACTION_TEST_PLAIN", false, "-2");
    EXPECT_EQ(FQueue->ActionCount(), 3);
    // With true the request is queued although the same one is waiting. The lower-case identifier
    // then counts as a different action, which makes 5.
    FQueue->AddActionToQueue("ACTION_TEST_PLAIN", true, "-2");
    // Found in any case; the key keeps the case it was asked with.
    FQueue->AddActionToQueue("action_test_plain", false, "7");
    EXPECT_EQ(FQueue->ActionCount(), 5);

    Recorder().Open();
    // Six runs: the action that was holding and the five that waited.
    ASSERT_TRUE(Recorder().WaitForRuns(6));
    EXPECT_EQ(Recorder().Descriptions(),
              (std::vector<std::string>{"ACTION_TEST_HOLD", "ACTION_TEST_HOLD", "ACTION_TEST_PLAIN-2",
                                        "ACTION_TEST_PLAIN7", "ACTION_TEST_PLAIN-2", "action_test_plain7"}));
    EXPECT_TRUE(FLog.Lines().empty());
}

TEST_F(ActionQueue, UrgentActionsGoAheadTheLastQueuedFirst)
{
    HoldQueue();
    FQueue->AddActionToQueue("ACTION_TEST_PLAIN", false, "1");
    FQueue->AddActionToQueue("ACTION_TEST_PLAIN", false, "2");
    // Each urgent action goes to the very front, so the list grows from A, 1, 2 to C, B, A, 1, 2.
    // Then "5,0" joins at the end and "6,-1" goes before C.
    FQueue->AddActionToQueue("ACTION_TEST_URGENT", false, "A");
    FQueue->AddActionToQueue("ACTION_TEST_URGENT", false, "B");
    FQueue->AddActionToQueue("ACTION_TEST_URGENT", false, "C");
    // Urgent only by its data.
    FQueue->AddActionToQueue("ACTION_TEST_TIME_SYNC", false, "5,0");
    FQueue->AddActionToQueue("ACTION_TEST_TIME_SYNC", false, "6,-1");

    Recorder().Open();
    ASSERT_TRUE(Recorder().WaitForRuns(8));
    EXPECT_EQ(Recorder().Descriptions(),
              (std::vector<std::string>{"ACTION_TEST_HOLD", "ACTION_TEST_TIME_SYNC6,-1", "ACTION_TEST_URGENTC",
                                        "ACTION_TEST_URGENTB", "ACTION_TEST_URGENTA", "ACTION_TEST_PLAIN1",
                                        "ACTION_TEST_PLAIN2", "ACTION_TEST_TIME_SYNC5,0"}));
}

TEST_F(ActionQueue, RefusedRequestsAreNotQueued)
{
    HoldQueue();
    // The fourth field is missing, so the decoder throws. AddActionToQueue turns the exception
    // into a log line and does not pass it on.
    FQueue->AddActionToQueue("ACTION_TEST_START_DOWNLOADS", false, "12,-2,Y");
    const auto failed = LinesWith("Failed to queue action");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].Message, "Failed to queue action ACTION_TEST_START_DOWNLOADS, 12,-2,Y with "
                                 "exception:EActionParamDecode:Error decoding parameters for start memory download "
                                 "action:12,-2,Y");
    EXPECT_EQ(failed[0].Level, kltException);

    // Rejected without a word.
    FLog.Clear();
    FQueue->AddActionToQueue("ACTION_TEST_TIME_SYNC", false, "");
    EXPECT_TRUE(FLog.Lines().empty());

    // Asked twice to show that a repeated unknown identifier is logged each time.
    for (int i = 0; i < 2; ++i)
        FQueue->AddActionToQueue("ACTION_TEST_UNKNOWN", false, "1");
    const auto unknown = FLog.Lines();
    ASSERT_EQ(unknown.size(), 2u);
    for (const auto &line : unknown) {
        EXPECT_EQ(line.Message, "Can't find Action for:ACTION_TEST_UNKNOWN");
        EXPECT_EQ(line.Level, kltError);
    }

    // The holding action is running and no longer in the list, so it does not count here, though
    // it is still alive.
    EXPECT_EQ(FQueue->ActionCount(), 0);
    EXPECT_EQ(Recorder().Alive.load(), 1); // the holding action only
}

TEST_F(ActionQueue, EachRequestAnswersWhatBecameOfItWithoutALogLine)
{
    HoldQueue();
    // The order of the cases matters: the second is a duplicate only because the first is still
    // waiting.
    const struct {
        const char *Identifier;
        const char *Data;
        TQueueResult Expected;
    } cases[] = {
        {"ACTION_TEST_PLAIN", "1", TQueueResult::Added},
        {"ACTION_TEST_PLAIN", "1", TQueueResult::Duplicate},
        {"ACTION_TEST_TIME_SYNC", "", TQueueResult::Refused},
        {"ACTION_TEST_UNKNOWN", "", TQueueResult::Unknown},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FQueue->TryAddActionToQueue(c.Identifier, false, c.Data), c.Expected) << c.Identifier;
    // Unlike AddActionToQueue, this call lets the decoder's exception reach the caller and logs
    // nothing.
    EXPECT_EQ(ErrorOf([&] { FQueue->TryAddActionToQueue("ACTION_TEST_START_DOWNLOADS", false, "12,-2,Y"); }),
              "EActionParamDecode: Error decoding parameters for start memory download action:12,-2,Y");
    EXPECT_TRUE(FLog.Lines().empty());

    // The common queue, while one is set.
    EXPECT_EQ(TryAddActionToCommonQueue("ACTION_TEST_PLAIN", false, "2"), TQueueResult::NoQueue);
    // The common queue is set as a plain pointer while FQueue keeps ownership, so it has to be
    // unset before the queue is destroyed.
    SetCommonActionQueue(FQueue.get());
    EXPECT_EQ(TryAddActionToCommonQueue("ACTION_TEST_PLAIN", false, "2"), TQueueResult::Added);
    AddActionToCommonQueue("ACTION_TEST_PLAIN", false, "3");
    // The three are "1" from the cases above, then "2" and "3" through the common queue.
    EXPECT_EQ(FQueue->ActionCount(), 3);
    SetCommonActionQueue(nullptr);
    AddActionToCommonQueue("ACTION_TEST_PLAIN", false, "4");
    // Only the request for "4" left a line. The earlier TryAddActionToCommonQueue without a queue
    // answered NoQueue and stayed silent.
    const auto lines = FLog.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Message, "Common Queue not Assigned. Can't add action to queue:ACTION_TEST_PLAIN");
    EXPECT_EQ(lines[0].Level, kltError);

    FQueue->Shutdown();
    // Shutdown turns new requests away but leaves the waiting ones in the list, so the count is
    // still 3.
    EXPECT_EQ(FQueue->TryAddActionToQueue("ACTION_TEST_PLAIN", false, "5"), TQueueResult::ShuttingDown);
    EXPECT_EQ(FQueue->ActionCount(), 3);
}

TEST_F(ActionQueue, FailedActionsAreDroppedAndTheNextRuns)
{
    FQueue->AddActionToQueue("ACTION_TEST_FAIL_QUIETLY", false, "");
    FQueue->AddActionToQueue("ACTION_TEST_FAIL", false, "");
    FQueue->AddActionToQueue("ACTION_TEST_PLAIN", false, "after");
    // One thread runs the actions in turn, so once the third has reported, both failures have been
    // dealt with and their log lines can be checked.
    ASSERT_TRUE(Recorder().WaitForRuns(3));
    EXPECT_EQ(Recorder().Descriptions(),
              (std::vector<std::string>{"ACTION_TEST_FAIL_QUIETLY", "ACTION_TEST_FAIL", "ACTION_TEST_PLAINafter"}));
    const auto lines = LinesWith("Critical:");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Message, "Critical:out of paper");
    // The line is logged at the normal level in spite of its "Critical:" prefix.
    EXPECT_EQ(lines[0].Level, kltNormal);
    EXPECT_TRUE(LinesWith("failed quietly").empty());

    // Run directly, without a queue: TryAction answers false for both kinds of exception instead
    // of letting them out.
    EXPECT_FALSE(TFailingAction("ACTION_TEST_FAIL", true).TryAction());
    EXPECT_FALSE(TFailingAction("ACTION_TEST_FAIL", false).TryAction());
    EXPECT_TRUE(TTestAction("ACTION_TEST_PLAIN", 0).TryAction());
}

TEST_F(ActionQueue, ShutdownRefusesAndWaitingActionsGoUnrun)
{
    HoldQueue();
    FQueue->AddActionToQueue("ACTION_TEST_PLAIN", false, "a");
    FQueue->AddActionToQueue("ACTION_TEST_URGENT", false, "b");
    FQueue->Shutdown();
    FQueue->AddActionToQueue("ACTION_TEST_PLAIN", false, "c");
    // The shutdown check comes before the lookup, so even an unknown identifier gets the shutdown
    // message and not "Can't find Action".
    FQueue->AddActionToQueue("ACTION_TEST_UNKNOWN", false, "");
    const auto lines = FLog.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Message, "Can't add action to queue:ACTION_TEST_PLAIN. Queue is shutting down");
    EXPECT_EQ(lines[0].Level, kltDebug);
    EXPECT_EQ(lines[1].Message, "Can't add action to queue:ACTION_TEST_UNKNOWN. Queue is shutting down");
    EXPECT_EQ(FQueue->ActionCount(), 2);

    // The gate stays shut: the stop ends the holding action.
    FQueue.reset();
    // The holding action still records its run after the stop request, while "a" and "b" are
    // destroyed without running.
    EXPECT_EQ(Recorder().Descriptions(), std::vector<std::string>{"ACTION_TEST_HOLD"});
    EXPECT_EQ(Recorder().Alive.load(), 0);
}

TEST_F(ActionQueue, ActionsRunOneByOneOnTheQueueThreadWithItsEngine)
{
    std::string table;
    InTransaction([&](TVeltoServerOODB &oodb) { table = oodb.GetTableName(&TServerActivity::StaticClass()); });
    // One row exists before the queue starts, so the three runs must read 1, 2 and 3. Any overlap
    // between them or unsaved work would break that sequence.
    Stored<TServerActivity>([](TServerActivity &activity) { activity.SetVersion("test"); });

    // Queued with true, since the three requests are identical and a waiting one would otherwise
    // cause the next to be dropped.
    for (int i = 0; i < 3; ++i)
        FQueue->AddActionToQueue("ACTION_TEST_DATABASE", true, table);
    ASSERT_TRUE(Recorder().WaitForRuns(3));
    const auto runs = Recorder().Runs();
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].TableCount, static_cast<int>(i) + 1);
        EXPECT_TRUE(runs[i].HasEngine);
        EXPECT_TRUE(runs[i].OnQueueThread);
        EXPECT_EQ(runs[i].ThreadID, runs[0].ThreadID);
        // The thread's name contains its own ID, so it can't be a fixed text.
        EXPECT_EQ(runs[i].ThreadName, "Action-" + std::to_string(runs[0].ThreadID));
    }
    EXPECT_NE(runs[0].ThreadID, platform::CurrentThreadId());

    // Each action's work is committed by then, while the thread holds its
    // access for its whole life.
    int committed = -1;
    // Read in a transaction of the test's own, apart from the queue's engine: the first row and
    // the three added ones make 4.
    InTransaction([&](TVeltoServerOODB &oodb) { committed = static_cast<int>(oodb.GetTableCount(table).AsInteger()); });
    EXPECT_EQ(committed, 4);
}

TEST_F(ActionQueue, TimingLinesOnlyWhenAskedFor)
{
    FQueue->AddActionToQueue("ACTION_TEST_PLAIN", false, "7");
    ASSERT_TRUE(Recorder().WaitForRuns(1));
    // The queue is destroyed before the log is checked, so that its thread can't add a timing line
    // after the check.
    FQueue.reset();
    EXPECT_TRUE(LinesWith("[ActionQueue]").empty());

    BindToActionFactory(FServices, {.LogTiming = true, .TimeLimit = 200ms});
    // Timing options reach a queue through the factory. The fixture's queue is built from the
    // services alone and logs no timing.
    FQueue = ActionFactory().GetNewQueue();
    FQueue->AddActionToQueue("ACTION_TEST_PLAIN", false, "7");
    FQueue->AddActionToQueue("ACTION_TEST_SLOW", false, "");
    // Waits for the log lines and not for the runs, because a duration can be logged only after
    // the action has reported and returned.
    ASSERT_TRUE(TLogCapture::WaitFor("[ActionQueue]", 2));

    const auto lines = LinesWith("[ActionQueue]");
    ASSERT_EQ(lines.size(), 2u);
    // The duration of a timing line that reads prefix + milliseconds + "ms".
    const auto duration = [](const TLogCapture::TLine &line, const std::string &prefix) {
        EXPECT_EQ(line.Level, kltDebug);
        if (!line.Message.starts_with(prefix) || !line.Message.ends_with("ms"))
            return -1;
        // Takes what lies between the prefix and the two letters of "ms": with "305ms" after the
        // prefix, the length less the prefix less 2 leaves "305".
        const std::string number = line.Message.substr(prefix.size(), line.Message.size() - prefix.size() - 2);
        // Anything but digits gives -1, which fails both range checks below instead of making stoi
        // throw.
        return number.find_first_not_of("0123456789") == std::string::npos ? std::stoi(number) : -1;
    };
    const int quick = duration(lines[0], "[ActionQueue][Action Timing]Name=ACTION_TEST_PLAIN,Duration=");
    EXPECT_TRUE(quick >= 0 && quick <= 200) << lines[0].Message;
    const int slow = duration(lines[1], "[ActionQueue][Action Excessive Timing]Name=ACTION_TEST_SLOW,Duration=");
    // The action sleeps for 300 ms, so a smaller figure would mean that the duration does not
    // cover the whole run.
    EXPECT_GE(slow, 300) << lines[1].Message;
}

// The factory goes with the services it was bound with, and only with them.
TEST_F(ActionQueue, TheFactoryGoesWithItsServicesOnly)
{
    BindToActionFactory(FServices, {});
    // Built from the same parameters as FServices, yet unbinding with it leaves the factory in
    // place: what counts is the services object itself, not its contents.
    const TServerServices other(ServerParameters());
    UnbindActionFactory(other);
    EXPECT_TRUE(ActionFactory().IsOver(FServices));
    UnbindActionFactory(FServices);
    // With no factory bound, asking for it throws instead of returning an empty one.
    EXPECT_THROW(ActionFactory(), Exception);
}

} // namespace
