#include "KroShare/uItemPersistence.h"
#include "KroShare/uKroDateTime.h"
#include "model/events/uCvNote.h"
#include "model/jobs/uPersistentAction.h"
#include "model/sites/uFailureType.h"
#include "server/engine/tests/QueryDatabase.h"
#include "server/actions/uPersistentActionManager.h"
#include "testing/uFakeClock.h"
#include "testing/uLogCapture.h"
#include "testing/uTestRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

using namespace std::chrono_literals;

namespace {

const std::string Queue = "VELTODEFAULTACTIONMANAGER";
const TDateTime Start = EncodeDateTime(2024, 3, 5, 12, 0, 0, 0);
constexpr double OneMinute = 1.0 / 1440;
constexpr double OneHour = 1.0 / 24;

// The record XML of a work item whose class has the fixture's procedure;
// the procedure answers by its name.
std::string Work(const std::string &name)
{
    auto record = TFailureType::Create();
    record->SetFailureName(name);
    record->EndUpdate();
    return TItemPersistence_XML::AsString(record.get());
}

// The record XML of a work item whose class has no procedure.
std::string Unhandled()
{
    auto record = TCvNote::Create();
    record->EndUpdate();
    return TItemPersistence_XML::AsString(record.get());
}

bool Near(TDateTime a, TDateTime b)
{
    return std::abs(a - b) < OneSecond / 100;
}

// The entries of the queue, the procedure of the work items' class and the
// log. The procedure records each run by the work item's name and answers
// by it: "again" runs again at once, "later" in an hour, "fail" fails, any
// other is done.
class PersistentActions : public QueryDatabase {
protected:
    PersistentActions()
    {
        RegisterExecuteProc(&TFailureType::StaticClass(),
                            [this](TPersistentActionManager &manager, TItem &record, TPersistentActionRun &run) {
                                const std::string name = static_cast<TFailureType &>(record).GetFailureName();
                                {
                                    std::lock_guard guard(FRunsLock);
                                    FRuns.push_back({name, &manager, run.AttemptsToExecute});
                                }
                                if (name == "fail")
                                    throw Exception("boom");
                                run.Reschedule = name == "again" || name == "later";
                                run.NextExecuteTime = name == "later" ? Now() + OneHour : Now();
                            });
    }
    ~PersistentActions() override { UnRegisterExecuteProc(&TFailureType::StaticClass()); }

    struct TRun {
        std::string Name;
        TPersistentActionManager *Manager;
        int Attempts;
    };

    std::vector<TRun> Runs()
    {
        std::lock_guard guard(FRunsLock);
        return FRuns;
    }

    int RunsOf(const std::string &name)
    {
        const std::vector<TRun> runs = Runs();
        return static_cast<int>(std::ranges::count(runs, name, &TRun::Name));
    }

    static int Entry(const std::string &stream, TDateTime due, int priority, const std::string &queue = Queue,
                     int attempts = 0)
    {
        return Stored<TPersistentAction>([&](TPersistentAction &entry) {
            entry.SetActionStream(stream);
            entry.SetNextExecuteTime(due);
            entry.SetPriority(priority);
            entry.SetQueueID(queue);
            entry.SetAttemptsToExecute(attempts);
        });
    }

    std::unique_ptr<TPersistentAction> Row(int key) { return Loaded<TPersistentAction>(key); }

    bool Exists(int key) { return ::Exists(&TPersistentAction::StaticClass(), key); }

    static void SetPriorityInDatabase(int key, int priority)
    {
        TKroItemAccessLock access;
        auto row = access->Get<TPersistentAction>(key);
        row->SetPriority(priority);
        access->PutInstance(*row);
    }

    // Keys of the entries the manager hands out, until it has none due.
    static std::vector<int> HandedOut(TPersistentActionManager &manager)
    {
        std::vector<int> keys;
        while (TPersistentAction *entry = manager.GetAction())
            keys.push_back(entry->GetPrimaryKey());
        return keys;
    }

    TFakeClock FClock{Start};
    TLogCapture FLog;

private:
    std::mutex FRunsLock;
    std::vector<TRun> FRuns;
};

} // namespace

TEST(ExecuteProcs, MatchTheExactClassAndTheFirstRegistered)
{
    int called = 0;
    RegisterExecuteProc(&TTestRecord::StaticClass(),
                        [&](TPersistentActionManager &, TItem &, TPersistentActionRun &) { called = 1; });
    RegisterExecuteProc(&TTestRecord::StaticClass(),
                        [&](TPersistentActionManager &, TItem &, TPersistentActionRun &) { called = 2; });

    EXPECT_FALSE(GetExecuteProc(&TTestDerived::StaticClass())) << "a derived class has none of its own";
    const TPersistentActionExecuteProc proc = GetExecuteProc(&TTestRecord::StaticClass());
    ASSERT_TRUE(proc);
    TPersistentActionManager manager;
    auto record = TTestRecord::Create();
    TPersistentActionRun run;
    proc(manager, *record, run);
    EXPECT_EQ(called, 1);

    UnRegisterExecuteProc(&TTestRecord::StaticClass());
    EXPECT_FALSE(GetExecuteProc(&TTestRecord::StaticClass()));
}

TEST_F(PersistentActions, DueEntriesByDueTimeThenPriority)
{
    const int hourAgo5 = Entry(Work("a"), Start - OneHour, 5);
    const int minuteAgo1 = Entry(Work("b"), Start - OneMinute, 1);
    const int minuteAgo3 = Entry(Work("c"), Start - OneMinute, 3);
    const int minuteAgoNegative = Entry(Work("d"), Start - OneMinute, -1);
    const int inAMinute = Entry(Work("e"), Start + OneMinute, 0);
    Entry(Work("f"), Start - OneHour, 0, "OTHER");

    TPersistentActionManagerOODB manager;
    manager.SetQueueID(Queue);
    EXPECT_EQ(HandedOut(manager), (std::vector<int>{hourAgo5, minuteAgoNegative, minuteAgo1, minuteAgo3}));

    FClock.Set(FClock.Current() + 59s);
    EXPECT_EQ(manager.GetAction(), nullptr) << "due in a second";
    FClock.Advance(2s);
    TPersistentAction *due = manager.GetAction();
    ASSERT_NE(due, nullptr);
    EXPECT_EQ(due->GetPrimaryKey(), inAMinute);
    EXPECT_EQ(manager.GetAction(), nullptr);

    manager.UnLock(*due);
    EXPECT_EQ(HandedOut(manager), std::vector<int>{inAMinute});
}

TEST_F(PersistentActions, RescheduledEntriesAreSavedAndFinishedOnesDeleted)
{
    const int later = Entry(Work("later"), Start - OneHour, 0, Queue, 2);
    const int done = Entry(Work("done"), Start - OneMinute, 0);

    TPersistentActionManagerOODB manager;
    manager.SetQueueID(Queue);
    manager.SetActive(true);
    // Both booked while the manager is active: not by the save at deactivation.
    ASSERT_TRUE(WaitFor([&] { return !Exists(done) && Row(later)->GetAttemptsToExecute() == 3; }));

    const std::vector<TRun> runs = Runs();
    ASSERT_EQ(runs.size(), 2U);
    EXPECT_EQ(runs[0].Name, "later");
    EXPECT_EQ(runs[0].Attempts, 2);
    EXPECT_EQ(runs[0].Manager, &manager);
    EXPECT_EQ(runs[1].Name, "done");
    EXPECT_EQ(runs[1].Attempts, 0);
    const auto row = Row(later);
    EXPECT_TRUE(Near(row->GetNextExecuteTime(), Start + OneHour));
    EXPECT_TRUE(Near(row->GetLastExecuteTime(), Start));

    // Reloaded, the rescheduled entry waits for its new time.
    manager.SetActive(false);
    EXPECT_FALSE(Exists(done)) << "a finished entry is not saved back";
    manager.SetActive(true);
    FClock.Advance(59min);
    EXPECT_EQ(manager.GetAction(), nullptr);
    FClock.Advance(2min);
    ASSERT_TRUE(WaitFor([&] { return Row(later)->GetAttemptsToExecute() == 4; }));
    EXPECT_EQ(RunsOf("later"), 2);
    EXPECT_EQ(RunsOf("done"), 1);
}

TEST_F(PersistentActions, FailedEntriesAreLoggedOnceAndKeptUntilReactivated)
{
    struct TCase {
        const char *Name;
        std::string Stream;
        std::string Logged;
    };
    const std::vector<TCase> cases = {
        {"not record XML", "not xml",
         "Error converting stream to instance, Stream: not xml : Stream read error"},
        {"no record", "<MAIN>\r\n<NIL />\r\n</MAIN>\r\n",
         "Error converting stream to instance, Stream: <MAIN>\r\n<NIL />\r\n</MAIN>\r\n : The stream holds no record"},
        {"class without a procedure", Unhandled(),
         "Error executing persistent action on TCvNote : No execute procedure is registered for TCvNote"},
        {"failing procedure", Work("fail"), "Error executing persistent action on TFailureType : boom"},
    };
    for (const TCase &failure : cases) {
        SCOPED_TRACE(failure.Name);
        const std::string queue = failure.Name;
        const int failed = Entry(failure.Stream, Start - OneHour, 0, queue);
        Entry(Work("again"), Start - OneMinute, 0, queue);
        FLog.Clear();
        const int runsBefore = RunsOf("again");

        TPersistentActionManagerOODB manager;
        manager.SetQueueID(queue);
        manager.SetActive(true);
        // The one worker takes the failed entry first when it is due: past
        // it twice, it has left it alone once.
        ASSERT_TRUE(WaitFor([&] { return RunsOf("again") >= runsBefore + 2; }));
        const std::vector<TLogCapture::TLine> logged = FLog.Containing("Error ");
        ASSERT_EQ(logged.size(), 1U);
        EXPECT_EQ(logged[0].Message, failure.Logged);
        EXPECT_EQ(logged[0].Level, kltException);
        const auto row = Row(failed);
        EXPECT_EQ(row->GetAttemptsToExecute(), 0);
        EXPECT_EQ(row->GetLastExecuteTime(), TDateTime());

        manager.SetActive(false);
        manager.SetActive(true);
        EXPECT_TRUE(FLog.WaitFor(failure.Logged, 2)) << "due again after a new activation";
    }
}

TEST_F(PersistentActions, EntriesAreSavedBackAtDeactivationAndReloadedAtActivation)
{
    const int key = Entry(Work("done"), Start - OneMinute, 4);
    auto manager = std::make_unique<TPersistentActionManagerOODB>();
    manager->SetThreadCount(0); // nothing runs the entry
    manager->SetQueueID(Queue);
    manager->SetActive(true);

    manager->GetAction()->SetPriority(7);
    EXPECT_EQ(Row(key)->GetPriority(), 4);
    manager->SetActive(false);
    EXPECT_EQ(Row(key)->GetPriority(), 7);

    SetPriorityInDatabase(key, 9);
    manager->SetActive(true);
    TPersistentAction *entry = manager->GetAction();
    ASSERT_NE(entry, nullptr) << "handed out before deactivation, due again after activation";
    EXPECT_EQ(entry->GetPriority(), 9);

    entry->SetPriority(11);
    manager.reset();
    EXPECT_EQ(Row(key)->GetPriority(), 11) << "freeing an active manager saves its entries";
}

TEST_F(PersistentActions, QueueAndThreadCountAreRefusedWhileActive)
{
    const int key = Entry(Work("done"), Start + OneHour, 0);
    TPersistentActionManagerOODB manager;
    manager.SetQueueID(Queue);
    manager.SetActive(true);
    EXPECT_EQ(ErrorOf([&] { manager.SetQueueID("OTHER"); }), "Exception: Cannot set QueueID while Active");
    EXPECT_EQ(ErrorOf([&] { manager.SetQueueID(Queue); }), "Exception: Cannot set QueueID while Active");
    EXPECT_EQ(ErrorOf([&] { manager.SetThreadCount(2); }), "Exception: Cannot change thread count while active");
    EXPECT_EQ(manager.QueueID(), Queue);
    EXPECT_EQ(manager.ThreadCount(), 1);

    manager.SetActive(false);
    manager.SetThreadCount(2);
    EXPECT_EQ(manager.ThreadCount(), 2);
    FClock.Advance(2h);
    EXPECT_EQ(HandedOut(manager), std::vector<int>{key}) << "the entries stay held";
}

TEST_F(PersistentActions, SwitchingQueuesSavesTheOldEntriesAndLoadsTheNew)
{
    const int first = Entry(Work("a"), Start - OneMinute, 1, "A");
    const int second = Entry(Work("b"), Start - OneMinute, 1, "B");
    TPersistentActionManagerOODB manager;
    manager.SetQueueID("A");
    manager.GetAction()->SetPriority(2);

    manager.SetQueueID("B");
    EXPECT_EQ(Row(first)->GetPriority(), 2);
    TPersistentAction *entry = manager.GetAction();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetPrimaryKey(), second);
    entry->SetPriority(3);
    EXPECT_EQ(manager.GetAction(), nullptr);

    manager.SetQueueID("");
    EXPECT_EQ(Row(second)->GetPriority(), 3);
    EXPECT_EQ(manager.GetAction(), nullptr);
}

TEST_F(PersistentActions, SeveralWorkersRunEachEntryOnceEachOnAConnectionOfItsOwn)
{
    std::vector<int> keys;
    for (int i = 0; i < 12; ++i)
        keys.push_back(Entry(Work("done" + std::to_string(i)), Start - OneMinute, i % 3));
    const auto connections = [] {
        TKroItemAccessLock access;
        return access->ExecSQLAggregate("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0", {})
            .AsInteger();
    };
    const auto before = connections();
    TPersistentActionManagerOODB manager;
    manager.SetThreadCount(4);
    manager.SetQueueID(Queue);
    manager.SetActive(true);

    ASSERT_TRUE(WaitFor([&] { return std::ranges::none_of(keys, [&](int key) { return Exists(key); }); }));
    // Held for the workers' lives, not made for each storage operation.
    EXPECT_TRUE(WaitFor([&] { return connections() == before + 4; }));
    manager.SetActive(false);
    EXPECT_EQ(connections(), before);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(RunsOf("done" + std::to_string(i)), 1) << i;
    EXPECT_TRUE(FLog.Containing("Error ").empty());
}
