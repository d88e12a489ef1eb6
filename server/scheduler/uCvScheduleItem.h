#pragma once

#include "KroShare/uKroDateTime.h"
#include "server/settings/uServerNamespace.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace kroshare {
class TKroThread;
} // namespace kroshare

namespace server {

// How a schedule hands an action to the action queue: its identifier,
// whether a copy may wait beside one already queued, and its data text.
using TScheduleActionQueue =
    std::function<void(std::string_view identifier, bool allowDuplicates, std::string_view data)>;
// The server's common action queue (AddActionToCommonQueue).
TScheduleActionQueue CommonActionQueue();

// One periodic piece of the server's work. The scheduler looks at it every
// tick and runs it once its interval has passed since the end of its last
// run (since its creation before the first): in a thread of its own, or in
// the timer's thread. A threaded schedule never runs twice at once.
//
// Thread-safe: any thread may change and read the settings; the scheduler's
// tick starts the runs. Every schedule class is final and its destructor
// calls StopRuns first, so that no run outlives the parts it uses.
class TCvScheduleItem {
public:
    virtual ~TCvScheduleItem();
    TCvScheduleItem(const TCvScheduleItem &) = delete;
    TCvScheduleItem &operator=(const TCvScheduleItem &) = delete;

    // The schedule's class name, which its log lines show.
    const std::string &ClassName() const { return FClassName; }

    int Seconds() const { return FSeconds.load(); }
    void SetSeconds(int seconds) { FSeconds.store(seconds); }
    bool Enabled() const;
    void SetEnabled(bool enabled);
    bool ExecuteInThread() const { return FExecuteInThread.load(); }
    void SetExecuteInThread(bool inThread) { FExecuteInThread.store(inThread); }

    // Whether a run in a thread of its own is in progress.
    bool Running() const;
    // The end of the last run, or the creation.
    TDateTime LastExecuted() const;

protected:
    // Adds the schedule to the process-wide scheduler, which must be started
    // (EAssertionFailed otherwise): disabled, to run in the timer's thread.
    explicit TCvScheduleItem(std::string className);

    // One run.
    virtual void DoExecute() = 0;

    // Disables the schedule and waits until a run in progress, its end
    // included, is over.
    void StopRuns();

private:
    friend class TScheduler;

    // Both under SchedulerLock(), from the tick.
    bool ReadyToExecute() const;
    void Execute();
    // The body of a run's own thread.
    void RunInBackground();
    // A threaded run's end, on its own thread as the last thing it does.
    void ThreadTerminate();

    // Constant after construction.
    const std::string FClassName;

    std::atomic<int> FSeconds{0};
    std::atomic<bool> FExecuteInThread{false};

    // Guarded by SchedulerLock().
    bool FEnabled = false;
    // The thread of the last threaded run; the next run or StopRuns joins it.
    std::unique_ptr<TKroThread> FThread;

    // Guarded by FRunLock.
    mutable std::mutex FRunLock;
    TDateTime FLastExecuted;
    bool FRunning = false;
};

} // namespace server
