#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroClock.h"
#include "model/jobs/uCvMemoryDownloadQueueItem.h"
#include "server/controllers/tests/R3300RegistryFixture.h"
#include "server/jobs/tests/ListedJob.h"
#include "server/jobs/uCvJobManager.h"
#include "server/jobs/uCvJobThread.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uFakeClock.h"
#include "testing/uLogCapture.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

using namespace std::chrono_literals;

// What a scripted job thread does next, as the test says.
struct TCommand {
    enum TStep { Done, Retry, Raise, Progress, IgnoreTermination } Step = Done;
    int Percent = 0;
};

// The script of the job threads: which ones started, and the steps the test
// gives each controller's running thread. Thread-safe: the job threads and
// the test meet under one lock.
class TScript {
public:
    struct TStart {
        int Job = 0; // 0 for a status reading
        int R3300 = 0;
        std::int64_t Cycle = 0;
        int Serial = 0; // order of creation
    };

    // Numbers the job threads in the order the manager makes them.
    int NextSerial() { return ++FSerial; }

    void Started(TStart start)
    {
        const std::lock_guard guard(FLock);
        FStarts.push_back(start);
        FChanged.notify_all();
    }

    // In the order the threads were made.
    std::vector<TStart> Starts()
    {
        const std::lock_guard guard(FLock);
        std::vector<TStart> starts = FStarts;
        std::ranges::sort(starts, {}, &TStart::Serial);
        return starts;
    }

    std::vector<int> StartedControllers()
    {
        std::vector<int> ids;
        for (const TStart &start : Starts())
            ids.push_back(start.R3300);
        return ids;
    }

    bool WaitForStarts(std::size_t count)
    {
        std::unique_lock lock(FLock);
        return FChanged.wait_for(lock, 10s, [&] { return FStarts.size() >= count; });
    }

    // Queues a step for the controller's running job thread.
    void Give(int r3300, TCommand command)
    {
        const std::lock_guard guard(FLock);
        FCommands[r3300].push_back(command);
        FChanged.notify_all();
    }

    // Forgets everything, once no job thread runs.
    void Reset()
    {
        const std::lock_guard guard(FLock);
        FStarts.clear();
        FCommands.clear();
        FReleased = false;
        FSerial = 0;
    }

    // Lets threads that ignore termination end.
    void Release()
    {
        const std::lock_guard guard(FLock);
        FReleased = true;
        FChanged.notify_all();
    }

    // The controller's next step; none once the thread is asked to end
    // (unless it ignores that until released) or after 30 s.
    std::optional<TCommand> Next(int r3300, const TCvJobThread &thread, bool ignoreTermination)
    {
        std::unique_lock lock(FLock);
        const auto limit = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < limit) {
            if (std::deque<TCommand> &queued = FCommands[r3300]; !queued.empty()) {
                const TCommand command = queued.front();
                queued.pop_front();
                return command;
            }
            if (ignoreTermination ? FReleased : thread.Terminated())
                return std::nullopt;
            FChanged.wait_for(lock, 2ms);
        }
        return std::nullopt;
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    std::vector<TStart> FStarts;
    std::map<int, std::deque<TCommand>> FCommands;
    bool FReleased = false;
    std::atomic<int> FSerial{0};
};

// A download worker that follows the script: progress, then an outcome
// handed back (done, retry) or a failure.
class TScriptedDownload : public TCvMemoryDownloadJobThread {
public:
    TScriptedDownload(const TServerServices &services, TScript &script, std::int64_t cycle)
        : TCvMemoryDownloadJobThread(services), FScript(script), FCycle(cycle), FSerial(script.NextSerial())
    {
    }

protected:
    void Execute() override
    {
        FScript.Started({Item().GetCvMemoryDownloadQueueItemID(), R3300ID(), FCycle, FSerial});
        bool ignoreTermination = false;
        while (const std::optional<TCommand> command = FScript.Next(R3300ID(), *this, ignoreTermination)) {
            switch (command->Step) {
            case TCommand::Progress:
                SetProgressState(command->Percent);
                break;
            case TCommand::IgnoreTermination:
                ignoreTermination = true;
                break;
            case TCommand::Done:
                HandBack(Outcome(2, false));
                return;
            case TCommand::Retry:
                HandBack(Outcome(0, true));
                return;
            case TCommand::Raise:
                ResetToWaiting(Now());
                throw Exception("scripted download failure");
            }
        }
    }

private:
    std::unique_ptr<TCvMemoryDownloadQueueItem> Outcome(int state, bool retry) const
    {
        std::unique_ptr<TCvMemoryDownloadQueueItem> copy = CloneItem();
        TItemUpdate bracket(*copy);
        copy->SetDownloadState(state);
        if (retry) {
            copy->SetLastExaminationTime(Now());
            copy->SetAttempt(Item().GetAttempt() + 1);
        }
        copy->SetLastModified(Now());
        return copy;
    }

    TScript &FScript;
    const std::int64_t FCycle;
    const int FSerial;
};

// A status reading that runs until the script says it is done.
class TScriptedReading : public TCvReadingStatusJobThread {
public:
    TScriptedReading(const TServerServices &services, TScript &script, std::int64_t cycle)
        : TCvReadingStatusJobThread(services), FScript(script), FCycle(cycle), FSerial(script.NextSerial())
    {
    }

protected:
    void Execute() override
    {
        FScript.Started({0, R3300ID(), FCycle, FSerial});
        while (const std::optional<TCommand> command = FScript.Next(R3300ID(), *this, false))
            if (command->Step == TCommand::Done)
                break;
        Manager().ReadingStatusQueue().RemoveFromList(R3300ID());
    }

private:
    TScript &FScript;
    const std::int64_t FCycle;
    const int FSerial;
};

// A scratch database with an R3300 and an R3302 in the registry, the fake
// clock, the scripted job threads and a job manager over them.
class JobManager : public R3300Registry {
protected:
    static constexpr int Download = 0;

    JobManager()
    {
        FR3300 = AddR3300("North", AddSocket("10.0.0.5", true, 1));
        FR3302 = AddR3300("South", AddSocket("10.0.0.6", true, 2));
        RegisterScriptedThreads();
    }

    ~JobManager() override
    {
        FScript.Release();
        FManager.reset();
        RegisterMemoryDownloadThreadClass(nullptr);
        RegisterReadingStatusThreadClass(nullptr);
    }

    void RegisterScriptedThreads()
    {
        RegisterMemoryDownloadThreadClass([this](const TServerServices &services) {
            return std::make_unique<TScriptedDownload>(services, FScript, Cycles());
        });
        RegisterReadingStatusThreadClass([this](const TServerServices &services) {
            return std::make_unique<TScriptedReading>(services, FScript, Cycles());
        });
    }

    // A manager over the scratch database, switched on with its queue loaded.
    TCvJobManager &Start(int pollInterval = 0, int maxThreads = 50, TCvJobManagerOptions options = Options())
    {
        FManager = std::make_unique<TCvJobManager>(FServices, options);
        FManager->SetThreadPollInterval(pollInterval);
        FManager->SetMaxThreadCount(maxThreads);
        FManager->SetActive(true);
        EXPECT_TRUE(WaitFor([&] { return FManager->Active(); }));
        return *FManager;
    }

    // The readers' copy is rebuilt every cycle unless a test says otherwise.
    static TCvJobManagerOptions Options()
    {
        TCvJobManagerOptions options;
        options.CacheRefresh = 0ms;
        options.ShutdownWait = 10s;
        return options;
    }

    // Ends the manager and its threads and forgets the queue, for the next
    // case of a table.
    void StopAndForget()
    {
        FScript.Release();
        FManager.reset();
        FScript.Reset();
        FLog.Clear();
        TKroItemAccessLock access;
        access->ExecSQLUpdate("DELETE FROM " + access->ClassNameToTable(&TCvMemoryDownloadQueueItem::StaticClass()));
    }

    TCvJobManager &Manager() { return *FManager; }
    std::int64_t Cycles() const { return FManager ? FManager->CycleCount() : 0; }

    // Waits until a whole cycle has run after the call began, so that
    // everything handed in before is merged and every ready job started.
    void Settle()
    {
        const std::int64_t now = FManager->CycleCount();
        ASSERT_TRUE(WaitFor([&] { return FManager->CycleCount() >= now + 2; }));
    }

    void Request(int r3300, int priority = 0, int memory = 0, int type = Download, bool deleteAfter = false)
    {
        FManager->NewDownloadItem(r3300, 1, type, TDateTime(), deleteAfter, memory, priority);
    }

    std::vector<TListedJob> Listing() { return ListedJobs(*FManager); }

    // The listed job of the controller; fails the test when there is none.
    TListedJob JobOf(int r3300)
    {
        for (const TListedJob &job : Listing())
            if (job.R3300 == r3300)
                return job;
        ADD_FAILURE() << "no job of " << r3300;
        return {};
    }

    // Waits until the listing shows the controller's job in the state.
    bool WaitForState(int r3300, int state)
    {
        return WaitFor([&] {
            const std::vector<TListedJob> jobs = Listing();
            return std::ranges::any_of(jobs,
                                       [&](const TListedJob &job) { return job.R3300 == r3300 && job.State == state; });
        });
    }

    bool WaitForJobs(std::size_t count)
    {
        return WaitFor([&] { return Listing().size() == count; });
    }

    // A job stored before the manager starts; answers its number.
    static int StoreJob(int r3300, int state, int priority = 0, int memory = 0)
    {
        return Stored<TCvMemoryDownloadQueueItem>([&](TCvMemoryDownloadQueueItem &job) {
            job.SetR3300ID(r3300);
            job.SetMonoblockStringIndex(1);
            job.SetMonoblockStringID(memory);
            job.SetDownloadState(state);
            job.SetPriority(priority);
        });
    }

    // The stored jobs by number with their state.
    static std::map<int, int> StoredStates()
    {
        TCvMemoryDownloadQueueItems items;
        {
            TKroItemAccessLock access;
            access->GetInstances(items);
        }
        std::map<int, int> states;
        for (const TCvMemoryDownloadQueueItem *job : items.Records())
            states[job->GetCvMemoryDownloadQueueItemID()] = job->GetDownloadState();
        return states;
    }

    // Declared before the manager, so that they outlive its threads.
    TServerParameters FSettings;
    const TServerServices FServices{FSettings};
    TFakeClock FClock{EncodeDateTime(2024, 3, 1, 12, 0, 0, 0)};
    TLogCapture FLog;
    TScript FScript;
    int FR3300 = 0;
    int FR3302 = 0;
    std::unique_ptr<TCvJobManager> FManager;
};
