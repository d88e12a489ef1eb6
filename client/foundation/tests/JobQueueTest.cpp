/*
 * Tests a queue that runs jobs on a worker thread and hands finished ones to their owner's
 * registered callback on the window thread. The test's own thread plays the window thread, so
 * after pushing jobs a test processes Qt events until the deliveries it expects have come. The
 * suite logs in one main connection, and a TClientMonitorQueue has a login of its own. Probe jobs
 * count their runs and their destruction in a shared log and can be held at a gate, which fixes
 * what is running and what is waiting when a test acts.
 */
#include "client/foundation/uClientMonitorQueue.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uDataPointWithLimitsForMonoblocksJob.h"
#include "client/foundation/uDataPointWithLimitsForStringsJob.h"
#include "client/foundation/uEventMemoryJob.h"
#include "client/foundation/uClientExceptionReport.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroExceptions.h"
#include "client/testkit/CallSideChecks.h"
#include "client/testkit/CallSideLogin.h"
#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDataPointWithLimit.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "protocol/uCvProtocolErrors.h"
#include "protocol/uCvServerModule.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "model/rules/uR3300MeasCodeConv.h"
#include "server/calls/tests/R3300HandlerFixture.h"
#include "server/engine/uAltOODB.h"
#include "testing/uTestSupport.h"
#include "server/engine/tests/StoredDeviceInput.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

namespace {

using namespace std::chrono_literals;

constexpr int Slave = TR3300HandlerWorld::R3300Slave;
constexpr int StringVoltage = 3;

// Runs the window thread's events until the condition holds or the time
// runs out; answers whether it held.
bool ProcessEventsUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout = 10s)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the clock, so one that already holds succeeds even with no
    // time left, and one that comes true in the last round still counts.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // Returns early when no events are pending, so the sleep after it keeps the loop from
        // spinning while the worker is busy.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// What became of the probe jobs of one test, shared with the worker.
struct TProbeLog {
    // Atomic, because the worker counts here while the test's thread reads.
    std::atomic<int> Executed{0};
    std::atomic<int> Freed{0};
};

// A job that may wait for a gate, ask the server its version on the
// queue's connection, or raise; it notes where it ran and when it goes.
class TProbeJob : public TRPCJob {
public:
    // The log is held by reference, so the tests declare it before their queue; jobs freed by the
    // queue's destructor can then still count themselves.
    TProbeJob(void *owner, int id, TProbeLog &log) : TRPCJob(owner), FLog(log) { SetID(id); }
    ~TProbeJob() override { ++FLog.Freed; }

    void Execute() override
    {
        // Counted before the gate, so a test that sees 1 here knows that the job has left the
        // waiting list and is held on the worker.
        ++FLog.Executed;
        Worker = std::this_thread::get_id();
        // Waiting on a shared_future without a state is undefined, so valid() lets jobs that were
        // given no gate pass.
        if (Gate.valid())
            Gate.wait();
        // Raising comes before the server call and Run, so a failing job does neither. The version
        // is fetched before Run, so that Run can check it.
        if (Raise)
            Raise();
        if (AskVersion)
            Version = ServerVersionThrough(*Connection());
        if (Run)
            Run(*this);
    }

    std::shared_future<void> Gate;
    std::function<void()> Raise;
    std::function<void(TProbeJob &)> Run;
    bool AskVersion = false;
    // Written by the worker without a lock; the window thread reads it in the delivery callback,
    // after Execute has ended.
    std::thread::id Worker;
    std::string Version;

private:
    TProbeLog &FLog;
};

// A gate the test opens once it has queued what must wait behind a job.
struct TGate {
    std::promise<void> Open;
    // Initialised from Open and so declared after it. A promise gives out its future once, hence
    // the shared one that jobs can copy.
    std::shared_future<void> Shut = Open.get_future().share();
    // Opens the gate on the way out too, so a test stopped by a failed assertion does not keep the
    // worker waiting. The tests declare the gate after the queue, and locals go in reverse order,
    // so it opens before the queue is destroyed.
    ~TGate()
    {
        // A second set_value throws, and an exception leaving a destructor would end the program.
        try {
            Open.set_value();
        } catch (const std::future_error &) {
            // opened already
        }
    }
};

// The world's daemon with string-level inputs of strings 2 and 1 stored (in
// that order) and a recharge memory of string 1 in the simulated R3300; the
// main connection logged in as Admin on the test's thread, the window
// thread. Each test makes its own queue.
class JobQueues : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite()
    {
        // The daemon is up and its inputs are stored before the main connection logs in; the
        // teardown goes the other way round and disconnects first.
        R3300HandlerCalls::SetUpTestSuite({}, Store);
        TCvRemoteProcOptions options = CallSideOptions(World(), World().Admin());
        ConnectMainRPCClient(options);
    }
    static void TearDownTestSuite()
    {
        DisconnectRPC();
        R3300HandlerCalls::TearDownTestSuite();
    }
    // A test may install a report that captures its own locals by reference, so it is taken out
    // before a later failure could reach them.
    void TearDown() override { SetClientExceptionReport({}); }

    // The string's voltage input as the client holds it.
    static std::unique_ptr<TDeviceInput> StringInput(int stringNumber)
    {
        // The list is indexed by string number less one, so string 1 is at index 0. Another number
        // makes at() throw unless it is 2.
        const int key = FStringInputs.at(stringNumber - 1);
        return DeviceInputRecord(World().R3300(), StringVoltage, stringNumber, 0, 2,
                                 [key](TDeviceInput &input) { input.SetDeviceInputID(key); });
    }

    // Static, because Store fills it during the suite's setup, before a fixture object exists.
    static inline std::vector<int> FStringInputs{0, 0};

private:
    static void Store(TR3300HandlerWorld &world)
    {
        // Storing string 2 first makes the stored order differ from the string order, so a later
        // check for sorted points cannot pass merely because they come back as they were stored.
        for (const int stringNumber : {2, 1}) {
            FStringInputs[stringNumber - 1] =
                    StoredDeviceInput(world.R3300(), StringVoltage, stringNumber, 0, 2, [&](TDeviceInput &input) {
                        input.SetDeviceName("String " + std::to_string(stringNumber));
                    });
        }
        using TInput = TR3300Simulator::TMemoryInput;
        world.R3300Simulator().SetChargeMemory(
            Slave, 1, {.Start = "2025-03-04 05:06:07", .Inputs = {TInput{MT_StringVoltage, 1, {52.0, 53.04, 53.5}}}});
    }
};

// A view's registration that notes what reached it and on which thread.
struct TDeliveries {
    // The four lists grow together, one entry for a delivery, so an index means the same job in
    // each.
    std::vector<int> IDs;
    std::vector<std::thread::id> Threads;
    std::vector<const ICvRemoteProcClient *> Connections;
    std::vector<std::thread::id> Workers;

    TQueueClient::TNotifyEvent Event()
    {
        // Captures this object, so it must outlive the queue it is registered with; the tests
        // declare it first.
        return [this](TJob &job) {
            IDs.push_back(job.ID());
            Threads.push_back(std::this_thread::get_id());
            // The cast is unchecked, so this callback may be registered just for owners whose jobs
            // are probe jobs.
            auto &probe = static_cast<TProbeJob &>(job);
            Connections.push_back(probe.Connection().get());
            Workers.push_back(probe.Worker);
        };
    }
};

} // namespace

// Each job calls the server on the queue's own login, off the window
// thread, and its result reaches the owner on the window thread in push order.
TEST_F(JobQueues, ThreeJobsReachTheirOwnerOnTheWindowThreadInPushOrder)
{
    TProbeLog log;
    TDeliveries view;
    int started = 0, completed = 0;
    {
        TClientMonitorQueue queue;
        ASSERT_NE(queue.Connection(), GetRPCClient()) << "a login of the queue's own";
        queue.RegisterClient(&view, view.Event());
        queue.SetJobStart([&] { ++started; });
        queue.SetJobComplete([&] { ++completed; });
        for (const int id : {1, 2, 3}) {
            auto *job = new TProbeJob(&view, id, log);
            job->AskVersion = true;
            // Checked on the worker while the job exists, since the queue frees it after its
            // delivery.
            job->Run = [](TProbeJob &self) { EXPECT_FALSE(self.Version.empty()); };
            queue.Push(job);
        }
        // Waits for the start and completion counts as well, because the three deliveries alone do
        // not show that those callbacks have run.
        ASSERT_TRUE(ProcessEventsUntil([&] { return view.IDs.size() == 3 && completed > 0 && started == 3; }));
        EXPECT_EQ(view.IDs, (std::vector<int>{1, 2, 3}));
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(view.Threads[i], std::this_thread::get_id());
            EXPECT_NE(view.Workers[i], std::this_thread::get_id());
            EXPECT_EQ(view.Connections[i], queue.Connection().get());
        }
        // Jobs may share a completion report, so one to three are accepted; the wait above has
        // already asked for at least one.
        EXPECT_LE(completed, 3);
        EXPECT_EQ(log.Freed, 3) << "each delivered job is freed";
        EXPECT_EQ(queue.Count(), 0);
    }
}

// Registration and push rules, on a queue without a server.
TEST_F(JobQueues, PushAndRegistrationFollowTheirRules)
{
    TProbeLog log;
    TDeliveries first, second, gone;
    TJobQueue queue;
    int other = 0;
    queue.RegisterClient(&first, first.Event());
    queue.RegisterClient(&first, [&](TJob &) { ++other; });
    queue.RegisterClient(&gone, gone.Event());

    // Looks at the exception's class name in front and leaves the message open.
    const auto assertion = [](const std::string &error) { return error.rfind("EAssertionFailed: ", 0) == 0; };
    // Lives on the stack, so a refused push must leave the job with its caller. It goes at the end
    // of the test and is not among the three frees counted below.
    TProbeJob orphan(nullptr, 0, log);
    EXPECT_TRUE(assertion(ErrorOf([&] { queue.Push(nullptr); })));
    EXPECT_TRUE(assertion(ErrorOf([&] { queue.Push(&orphan); })));
    EXPECT_TRUE(assertion(ErrorOf([&] { queue.RegisterClient(nullptr, first.Event()); })));
    EXPECT_TRUE(assertion(ErrorOf([&] { queue.RegisterClient(&second, {}); })));
    EXPECT_TRUE(assertion(ErrorOf([&] { queue.UnRegisterClient(nullptr); })));

    TGate gate;
    auto *blocker = new TProbeJob(&first, 1, log);
    blocker->Gate = gate.Shut;
    queue.Push(blocker);
    // The blocker must have left the waiting list first, or the count below would include it.
    ASSERT_TRUE(WaitFor([&] { return log.Executed == 1; }));
    auto *twice = new TProbeJob(&first, 2, log);
    queue.Push(twice);
    // The same pointer again while it waits must change nothing; a second entry would run and free
    // one job twice.
    queue.Push(twice);
    EXPECT_EQ(queue.Count(), 1) << "a waiting job is queued once";
    queue.Push(new TProbeJob(&gone, 3, log));
    // The owner leaves while its job still waits behind the blocker. The job runs all the same,
    // which brings Executed to 3, and it is freed without being delivered.
    queue.UnRegisterClient(&gone);
    gate.Open.set_value();

    ASSERT_TRUE(ProcessEventsUntil([&] { return log.Freed == 3; }));
    EXPECT_EQ(log.Executed, 3);
    EXPECT_EQ(first.IDs, (std::vector<int>{1, 2})) << "the first registration's callback stays";
    EXPECT_EQ(other, 0);
    EXPECT_TRUE(gone.IDs.empty()) << "an unregistered owner gets nothing";
}

// A failing job reaches OnException with what it raised; the jobs queued
// behind it are dropped, those pushed after the report run; without
// OnException the failure reaches the application's exception report.
TEST_F(JobQueues, AFailureReachesOnExceptionAndLaterJobsRunNormally)
{
    TProbeLog log;
    TDeliveries view;
    TClientMonitorQueue queue;
    queue.RegisterClient(&view, view.Event());
    std::vector<std::string> failures;
    std::vector<int> failedIDs;
    queue.SetOnException([&](TJob &job, const std::exception &e) {
        failedIDs.push_back(job.ID());
        failures.push_back(CvExceptionClassName(e) + ": " + e.what());
        EXPECT_TRUE(job.FatalException());
    });

    TGate gate;
    auto *failing = new TProbeJob(&view, 2, log);
    failing->Gate = gate.Shut;
    failing->Raise = [] { throw EConvertError("'x' is not a valid integer value"); };
    queue.Push(failing);
    ASSERT_TRUE(WaitFor([&] { return log.Executed == 1; }));
    // Pushed while the first job is held at its gate, so it is certain to be waiting when the
    // failure comes.
    queue.Push(new TProbeJob(&view, 3, log));
    gate.Open.set_value();

    // The two frees are the failed job and the dropped one; Executed staying at 1 shows that the
    // second did not start.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !failures.empty() && log.Freed == 2; }));
    EXPECT_EQ(failures, (std::vector<std::string>{"EConvertError: 'x' is not a valid integer value"}));
    EXPECT_EQ(failedIDs, (std::vector<int>{2}));
    EXPECT_TRUE(view.IDs.empty()) << "the failed job and the one behind it deliver nothing";
    EXPECT_EQ(log.Executed, 1);

    // Asks the server for its version, so it shows that the queue's connection still works after
    // the failure, and not just its worker.
    auto *after = new TProbeJob(&view, 4, log);
    after->AskVersion = true;
    queue.Push(after);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !view.IDs.empty(); }));
    EXPECT_EQ(view.IDs, (std::vector<int>{4}));

    // Without OnException, the application's report.
    std::vector<std::string> reported;
    SetClientExceptionReport(
        [&](const std::exception &e) { reported.push_back(CvExceptionClassName(e) + ": " + e.what()); });
    // An empty function takes the handler out, so the next failure goes to the report set above
    // and the first list keeps its single entry.
    queue.SetOnException({});
    auto *refused = new TProbeJob(&view, 5, log);
    refused->Raise = [] { throw ERangeError("Index out of bounds (7)"); };
    queue.Push(refused);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !reported.empty(); }));
    EXPECT_EQ(reported, (std::vector<std::string>{"ERangeError: Index out of bounds (7)"}));
    EXPECT_EQ(failures.size(), 1u);
}

// The three shared jobs against the daemon.
TEST_F(JobQueues, TheSharedJobsReadThroughTheServer)
{
    TClientMonitorQueue queue;
    // Differs from the monitor the jobs read, so the two numbers can be told apart: were the
    // monitor 5, the queue would stamp 1005 on a job whose DataR3300ID stays 5.
    queue.SetR3300ID(World().R3300() + 1000);
    int owner = 0;
    std::vector<std::function<void(TJob &)>> checks;
    int delivered = 0;
    std::vector<std::string> failures;
    queue.SetOnException([&](TJob &, const std::exception &e) { failures.push_back(e.what()); });

    auto *memory = new TEventMemoryJob(&owner);
    memory->SetDeviceInput(StringInput(1));
    std::unique_ptr<TDeviceInputDataHeader> header = TDeviceInputDataHeader::Create();
    header->SetMode(HeaderModeChargeFull);
    header->EndUpdate();
    memory->SetHeader(std::move(header));
    auto *strings = new TDataPointWithLimitsForStringsJob(&owner, World().R3300());
    TIntegerList numbers;
    // Asked for as 2 and then 1, while the points are expected in ascending string order.
    numbers.Add(2);
    numbers.Add(1);
    strings->SetStringNumbers(numbers);
    auto *monoblocks = new TDataPointWithLimitsForMonoblocksJob(&owner, World().R3300(), 1, -3);

    // Kept for comparing addresses. The queue frees a job after its delivery, so these pointers
    // must not be followed later.
    std::vector<TJob *> order;
    queue.RegisterClient(&owner, [&](TJob &job) {
        order.push_back(&job);
        // Counted before the checks, because a failed ASSERT leaves this callback early and the
        // wait below would otherwise run to its limit.
        ++delivered;
        if (&job == memory) {
            const TDeviceInputDataDetails &samples = memory->Data();
            ASSERT_GE(samples.Count(), 3);
            EXPECT_NEAR(samples.GetItem(0)->GetValue(), 52.0F, 1e-3);
            EXPECT_NEAR(samples.GetItem(1)->GetValue(), 53.04F, 1e-3);
            EXPECT_NEAR(samples.GetItem(2)->GetValue(), 53.5F, 0.05) << "to the controller's resolution";
            EXPECT_FALSE(samples.Updating());
        } else if (&job == strings) {
            EXPECT_EQ(strings->R3300ID(), World().R3300() + 1000) << "the queue's stamp";
            EXPECT_EQ(strings->DataR3300ID(), World().R3300()) << "the job's own monitor";
            TDataPointWithLimits points;
            strings->GetData(points);
            std::vector<int> stringNumbers;
            for (int i = 0; i < points.Count(); ++i)
                stringNumbers.push_back(points.GetItem(i)->GetStringNumber());
            ASSERT_FALSE(stringNumbers.empty());
            // A string may have several points, as in 1, 1, 2. Sorted numbers with 1 in front and
            // 2 at the back show that both strings came.
            EXPECT_TRUE(std::is_sorted(stringNumbers.begin(), stringNumbers.end()));
            EXPECT_EQ(stringNumbers.front(), 1);
            EXPECT_EQ(stringNumbers.back(), 2);
        } else if (&job == monoblocks) {
            EXPECT_EQ(monoblocks->DataR3300ID(), World().R3300());
            TDataPointWithLimits points;
            monoblocks->GetData(points);
            for (int i = 0; i < points.Count(); ++i)
                EXPECT_EQ(points.GetItem(i)->GetStringNumber(), 1);
        }
    });
    queue.Push(memory);
    queue.Push(strings);
    queue.Push(monoblocks);
    ASSERT_TRUE(ProcessEventsUntil([&] { return delivered + static_cast<int>(failures.size()) == 3; },
                                   TR3300HandlerWorld::Limit));
    // The message is read when the expectation fails, and then the list has a front.
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_EQ(order, (std::vector<TJob *>{memory, strings, monoblocks}));
}

// Changing the monitor drops the waiting jobs and the one running: nothing
// of the old monitor reaches the view, and the next job does.
TEST_F(JobQueues, SetR3300IDDropsEveryJobOfTheOldMonitorTheRunningOneIncluded)
{
    TProbeLog log;
    TDeliveries view;
    TClientMonitorQueue queue;
    queue.SetR3300ID(World().R3300());
    queue.RegisterClient(&view, view.Event());
    TGate gate;
    auto *running = new TProbeJob(&view, 1, log);
    running->Gate = gate.Shut;
    queue.Push(running);
    ASSERT_TRUE(WaitFor([&] { return log.Executed == 1; }));
    for (const int id : {2, 3, 4})
        queue.Push(new TProbeJob(&view, id, log));
    // The running job is not counted, since it left the waiting list when it started.
    ASSERT_EQ(queue.Count(), 3);

    queue.SetR3300ID(World().R3302());
    EXPECT_EQ(queue.Count(), 0);
    // Three and not four: job 1 is still held at its gate, so it cannot have been freed yet.
    EXPECT_EQ(log.Freed, 3) << "the three waiting jobs are freed at once";
    gate.Open.set_value();
    auto *fresh = new TProbeJob(&view, 5, log);
    queue.Push(fresh);
    EXPECT_EQ(fresh->R3300ID(), World().R3302());
    // Five frees are jobs 2, 3 and 4 at the change, then job 1 and the delivered job 5. Waiting
    // for all of them gives job 1 the time to show up in the view if it were not dropped.
    ASSERT_TRUE(ProcessEventsUntil([&] { return log.Freed == 5; }));
    EXPECT_EQ(view.IDs, (std::vector<int>{5}));
}

// A queue whose job waits in the server's ten-second test call goes within
// a second: its connection is aborted before the worker is joined.
TEST_F(JobQueues, DestroyingAQueueEndsTheRunningCallAtOnce)
{
    TProbeLog log;
    TDeliveries view;
    auto queue = std::make_unique<TClientMonitorQueue>();
    queue->RegisterClient(&view, view.Event());
    auto *waiting = new TProbeJob(&view, 1, log);
    waiting->Run = [](TProbeJob &self) { TCvServerModule(self.Connection()).SetDebugFlag("RPC_TIMEOUT", true); };
    queue->Push(waiting);
    // Holds the connection on its own account, so that this thread can ask whether the worker's
    // call has begun.
    const TCvRemoteProcClientPtr connection = queue->Connection();
    // Without this wait the queue could go before the call had started, and the time measured
    // would prove nothing.
    ASSERT_TRUE(WaitFor([&] { return connection->InCall(); }));
    const auto start = std::chrono::steady_clock::now();
    queue.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    // Holds as soon as the destructor returns, because the worker has been joined and the job
    // freed by then.
    EXPECT_EQ(log.Freed, 1);
    // The condition is never true, so this simply runs events for 50 ms. A delivery still posted
    // by the destroyed queue would reach the view in that time.
    ProcessEventsUntil([] { return false; }, 50ms);
    EXPECT_TRUE(view.IDs.empty());
}
