// The client's background paths, each timed to the window thread (the
// benchmark's thread, running Qt's events) against the server program on
// loopback where they need one:
//
// - The item collector loading 10,000 stored events in its batches of 100,
//   until the last batch reached the list (the termination callback): as
//   the event stub starts it (50 ms between batches, so that the window
//   stays responsive) and without the pauses (what the batching itself
//   costs). Yardstick: the same keys in one RPC_GETEVENTSBYID call on a
//   connection of its own.
// - A job's round trip on a TJobQueue, from the push to the delivery to its
//   owner, for a job that does nothing: median and p99. Yardstick: the same
//   job handed to a worker std::thread and back through a condition
//   variable, the floor of any thread hand-off.
// - Notifications per second: a second client's 1,000 TestLocalMessage
//   calls, each reaching the local bus on the window thread through a
//   TCvMessageReceiver and ProcessLocalMessages. Yardstick: the same calls
//   with no receiver logged in, the calls' cost alone.

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uThreadSafeContainers.h"
#include "bench/uBenchApplication.h"
#include "bench/uBenchServer.h"
#include "bench/uRunFixtures.h"
#include "client/foundation/uClientServerCalls.h"
#include "client/foundation/uCvMessageReceiver.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uItemCollector.h"
#include "client/foundation/uJobQueue.h"
#include "model/events/uCvEvent.h"
#include "model/uPersistedClasses.h"
#include "protocol/uCvRemoteProcClientIndy.h"
#include "protocol/uCvServerModule.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

constexpr int EventCount = 10000;
constexpr int NotificationCount = 1000;
constexpr const char *TestNotification = "MLEVENT_TESTLOCALMESSAGE";

// The benchmark thread as the client's window thread: the process's Qt
// application, made on it once for the run. The benchmark thread's only.
class TWindowThread {
public:
    static void Ensure()
    {
        static TWindowThread &window = KeepForTheRun(std::unique_ptr<TWindowThread>(new TWindowThread));
        static_cast<void>(window);
    }

    // Runs the window thread's events, sleeping while none come, until the
    // condition holds; raises once the limit passed.
    static void ProcessEventsUntil(const std::function<bool()> &condition, const char *what,
                                   std::chrono::milliseconds limit = 60s)
    {
        const auto deadline = TClock::now() + limit;
        while (!condition()) {
            if (TClock::now() > deadline)
                throw std::runtime_error(std::string("the window thread waited in vain for ") + what);
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }

private:
    TWindowThread() { FWake.start(100); }

    // Shared with the benchmarks of the client's widgets: one application a process.
    QApplication &FApplication = BenchApplication();
    // Ends a wait for events now and then, so that a deadline is seen.
    QTimer FWake;
};

// The window thread's main connection to the benchmark server, which the
// item collector clones for its own; made once for the run.
class TMainConnection {
public:
    static void Ensure()
    {
        static TMainConnection &main = KeepForTheRun(std::unique_ptr<TMainConnection>(new TMainConnection));
        static_cast<void>(main);
    }
    ~TMainConnection() { DisconnectRPC(); }
    TMainConnection(const TMainConnection &) = delete;
    TMainConnection &operator=(const TMainConnection &) = delete;

private:
    TMainConnection()
    {
        TWindowThread::Ensure();
        ConnectMainRPCClient(TBenchServer::Get().CallSideOptions());
    }
};

// Every stored event, each with its state, in key order.
void CheckEvents(const TCvEvents &events, const TIntegerList &keys)
{
    if (events.Count() != keys.Count())
        throw std::runtime_error(std::to_string(events.Count()) + " of " + std::to_string(keys.Count()) +
                                 " events arrived");
    for (int i = 0; i < events.Count(); ++i) {
        TCvEvent &event = *events.GetItem(i);
        if (event.GetPrimaryKey() != keys.Get(i) || event.GetEventStates().Count() != 1)
            throw std::runtime_error("event " + std::to_string(keys.Get(i)) + " arrived wrong");
    }
}

// 10,000 events of one controller, a second apart, each with its one state,
// stored once for the run in the benchmark server's database through this
// process's record layer in one transaction (the events have no direct-SQL
// write), and a connection of its own for the yardstick's call.
class TStoredEvents {
public:
    static TStoredEvents &Get()
    {
        static TStoredEvents &stored = KeepForTheRun(std::unique_ptr<TStoredEvents>(new TStoredEvents));
        return stored;
    }

    const TIntegerList &Keys() const { return FKeys; }
    TCvServerModule &Module() { return FModule; }

private:
    TStoredEvents() : FModule(TCvRemoteProcClientIndy::Create(TBenchServer::Get().CallSideOptions()))
    {
        const TFbConnectionParams &params = TBenchServer::Get().Database().Params();
        InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, PersistedClasses());
        {
            TCvEvents events;
            const TDateTime start = EncodeDateTime(2026, 3, 14, 0, 0, 0, 0);
            for (int i = 0; i < EventCount; ++i) {
                TCvEvent &event = *events.Add();
                event.SetR3300ID(1);
                event.AppendState("A  ", start + i * OneSecond);
                event.SetEventTime(start + i * OneSecond);
                event.EndUpdate();
            }
            TKroItemAccessLock access;
            access->PutInstances(events);
            for (int i = 0; i < events.Count(); ++i)
                FKeys.Add(events.GetItem(i)->GetPrimaryKey());
        }
        FinalizeDBAccess();
        // The first read of the fresh rows costs the server several times a
        // later one; it is paid here, outside every timed run, and checks
        // the seeding.
        TCvEvents events;
        FModule.GetEventsByID(FKeys, events);
        CheckEvents(events, FKeys);
    }

    TIntegerList FKeys;
    TCvServerModule FModule;
};

// A view: the owner of the list the collector fills.
struct TEventsView : QObject {
    TCvEvents List;
};

// One load of the stored events into a view's list, timed until its
// termination ran on the window thread.
template <typename TStart>
void CollectEvents(benchmark::State &state, TStart start)
{
    TMainConnection::Ensure();
    const TIntegerList &keys = TStoredEvents::Get().Keys();
    for (auto _ : state) {
        TEventsView view;
        bool terminated = false;
        bool failed = false;
        const auto onTerminate = [&](TItemCollector &collector) {
            terminated = true;
            failed = collector.LoadFailure();
        };
        const auto wait = [&] { TWindowThread::ProcessEventsUntil([&] { return terminated; }, "the events"); };
        start(keys, view, onTerminate, wait);
        if (failed)
            throw std::runtime_error("the item collector failed to load");
        CheckEvents(view.List, keys);
    }
    state.SetItemsProcessed(state.iterations() * EventCount);
    state.SetLabel("yardstick: BM_EventsByIdOneCall");
}

// As a view starts it: the self-freeing collector of the event stub.
void BM_EventsCollectorStub(benchmark::State &state)
{
    CollectEvents(state, [](const TIntegerList &keys, TEventsView &view, const auto &onTerminate, const auto &wait) {
        GetEventsByIdInThread(keys, view.List, &view, onTerminate);
        wait();
        // The collector frees itself in the next turn of the event loop.
        QCoreApplication::processEvents();
    });
}
BENCHMARK(BM_EventsCollectorStub)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_EventsCollectorUnpaused(benchmark::State &state)
{
    CollectEvents(state, [](const TIntegerList &keys, TEventsView &view, const auto &onTerminate, const auto &wait) {
        TItemCollector collector(keys, view.List, &view, onTerminate, {.Pause = 0ms});
        wait();
    });
}
BENCHMARK(BM_EventsCollectorUnpaused)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_EventsByIdOneCall(benchmark::State &state)
{
    TStoredEvents &stored = TStoredEvents::Get();
    for (auto _ : state) {
        TCvEvents events;
        stored.Module().GetEventsByID(stored.Keys(), events);
        CheckEvents(events, stored.Keys());
    }
    state.SetItemsProcessed(state.iterations() * EventCount);
}
BENCHMARK(BM_EventsByIdOneCall)->UseRealTime()->Unit(benchmark::kMillisecond);

// A job with nothing to do: what is left is the trip to the worker and back.
class TIdleJob : public TJob {
public:
    using TJob::TJob;
    void Execute() override {}
};

// The per-iteration round trips as counters: their median and 99th
// percentile in microseconds.
void SetRoundTripCounters(benchmark::State &state, std::vector<double> &microseconds)
{
    if (static_cast<std::int64_t>(microseconds.size()) != state.iterations())
        throw std::runtime_error("a round trip went missing");
    std::sort(microseconds.begin(), microseconds.end());
    const auto at = [&](double fraction) {
        return microseconds[static_cast<std::size_t>(fraction * static_cast<double>(microseconds.size() - 1))];
    };
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.SetItemsProcessed(state.iterations());
}

double MicrosecondsSince(TClock::time_point start)
{
    return std::chrono::duration<double, std::micro>(TClock::now() - start).count();
}

void BM_JobQueueRoundTrip(benchmark::State &state)
{
    TWindowThread::Ensure();
    TJobQueue queue;
    int owner = 0;
    std::vector<double> trips;
    TClock::time_point pushed;
    bool delivered = false;
    queue.RegisterClient(&owner, [&](TJob &) {
        trips.push_back(MicrosecondsSince(pushed));
        delivered = true;
    });
    for (auto _ : state) {
        delivered = false;
        pushed = TClock::now();
        queue.Push(new TIdleJob(&owner));
        TWindowThread::ProcessEventsUntil([&] { return delivered; }, "the job", 10s);
    }
    SetRoundTripCounters(state, trips);
    state.SetLabel("yardstick: BM_ConditionVariableRoundTrip");
}
BENCHMARK(BM_JobQueueRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same job to a worker std::thread and back, each way a hand-off under
// one mutex with a condition variable per direction.
void BM_ConditionVariableRoundTrip(benchmark::State &state)
{
    std::mutex lock;
    std::condition_variable toWorker, toCaller;
    // Guarded by lock.
    std::unique_ptr<TJob> pending, finished;
    bool stop = false;

    std::thread worker([&] {
        std::unique_lock guard(lock);
        for (;;) {
            toWorker.wait(guard, [&] { return pending || stop; });
            if (stop)
                return;
            std::unique_ptr<TJob> job = std::move(pending);
            guard.unlock();
            job->Execute();
            guard.lock();
            finished = std::move(job);
            toCaller.notify_one();
        }
    });
    int owner = 0;
    std::vector<double> trips;
    for (auto _ : state) {
        const TClock::time_point pushed = TClock::now();
        std::unique_ptr<TJob> job;
        {
            std::unique_lock guard(lock);
            pending = std::make_unique<TIdleJob>(&owner);
            toWorker.notify_one();
            if (!toCaller.wait_for(guard, 10s, [&] { return finished != nullptr; }))
                throw std::runtime_error("the worker never handed the job back");
            job = std::move(finished);
        }
        if (job->Owner() != &owner)
            throw std::runtime_error("the worker handed back another job");
        trips.push_back(MicrosecondsSince(pushed));
    }
    {
        const std::lock_guard guard(lock);
        stop = true;
    }
    toWorker.notify_one();
    worker.join();
    SetRoundTripCounters(state, trips);
}
BENCHMARK(BM_ConditionVariableRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The second client: its own connection, on which a thread of its own (the
// other client's process) makes the calls of a round.
class TSecondClient {
public:
    static TSecondClient &Get()
    {
        static TSecondClient &client = KeepForTheRun(std::unique_ptr<TSecondClient>(new TSecondClient));
        return client;
    }

    // Runs the round's calls on a thread of their own; `round` marks their
    // texts. Each call must answer its text.
    std::thread Fire(int round)
    {
        return std::thread([this, round] {
            try {
                for (int i = 0; i < NotificationCount; ++i) {
                    const std::string text = Text(round, i);
                    if (FModule.TestLocalMessage(text) != text)
                        throw std::runtime_error("the server answered another text");
                }
            } catch (const std::exception &e) {
                FFailure = e.what();
            }
        });
    }

    // Raises what the last round's calls raised.
    void CheckRound()
    {
        if (!FFailure.empty())
            throw std::runtime_error("a TestLocalMessage call failed: " + FFailure);
    }

    static std::string Text(int round, int i) { return std::to_string(round) + ":" + std::to_string(i); }

private:
    TSecondClient() : FModule(TCvRemoteProcClientIndy::Create(TBenchServer::Get().CallSideOptions())) {}

    TCvServerModule FModule;
    // Written by a round's thread, read after its join.
    std::string FFailure;
};

void BM_NotificationsToTheBus(benchmark::State &state)
{
    TWindowThread::Ensure();
    TSecondClient &sender = TSecondClient::Get();
    TThreadSafeList list;
    TCvMessageReceiver receiver(list, TBenchServer::Get().CallSideOptions(), false);

    // What the bus publishes on the window thread, checked in arrival order.
    int round = 0;
    int arrived = 0;
    bool inOrder = true;
    TCVLocalMessage listener("BM_NotificationsToTheBus");
    listener.SetOnMessage([&](TCVLocalMessage &, const std::string &, const std::string &data) {
        inOrder = inOrder && data == TSecondClient::Text(round, arrived);
        ++arrived;
    });
    listener.Messages().Add(TestNotification);

    for (auto _ : state) {
        ++round;
        arrived = 0;
        std::thread calls = sender.Fire(round);
        const auto deadline = TClock::now() + 60s;
        while (arrived < NotificationCount && TClock::now() < deadline) {
            const int before = arrived;
            ProcessLocalMessages(list);
            if (arrived == before)
                std::this_thread::sleep_for(100us);
        }
        calls.join();
        sender.CheckRound();
        if (arrived != NotificationCount || !inOrder)
            throw std::runtime_error(std::to_string(arrived) + " of " + std::to_string(NotificationCount) +
                                     " notifications reached the bus" + (inOrder ? "" : ", out of order"));
    }
    state.SetItemsProcessed(state.iterations() * NotificationCount);
    state.SetLabel("yardstick: BM_TestLocalMessageCalls");
}
BENCHMARK(BM_NotificationsToTheBus)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TestLocalMessageCalls(benchmark::State &state)
{
    TSecondClient &sender = TSecondClient::Get();
    int round = 0;
    for (auto _ : state) {
        sender.Fire(++round).join();
        sender.CheckRound();
    }
    state.SetItemsProcessed(state.iterations() * NotificationCount);
}
BENCHMARK(BM_TestLocalMessageCalls)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
