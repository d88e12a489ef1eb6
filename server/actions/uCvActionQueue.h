#pragma once

#include "KroShare/uKroThread.h"
#include "server/settings/uServerNamespace.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>

namespace server {

class TCvAction;
class TCvActionQueue;
class TServerServices;
class TVeltoServerEngine;

// How the queue thread reports the time its actions take.
struct TCvActionQueueOptions {
    // [LOG] LogActionQueue: one timing line per action.
    bool LogTiming = false;
    // [SERVER] ACTION_QUEUE_TIMELIMIT: an action that runs longer is logged
    // as excessive.
    std::chrono::milliseconds TimeLimit{2000};
};

// The thread that runs a queue's actions one at a time. It holds its
// thread's item access and one engine over the queue's services for its
// whole life, and lends both to each action while it runs.
//
// Start and Stop belong to the queue; StopRequested and IsCurrentThread may
// be asked from any thread, typically by the running action.
class TQueueThread {
public:
    // Keeps references to the services and to `queue`, which owns the
    // thread; both must outlive it.
    TQueueThread(const TServerServices &services, TCvActionQueue &queue, TCvActionQueueOptions options);
    TQueueThread(const TQueueThread &) = delete;
    TQueueThread &operator=(const TQueueThread &) = delete;

    void Start() { FThread.Start(); }
    // Asks the thread to end and waits for it; the running action finishes
    // first.
    void Stop() { FThread.Stop(); }
    bool StopRequested() const { return FThread.StopRequested(); }
    bool IsCurrentThread() const { return FThread.IsCurrentThread(); }

private:
    void Execute(TKroThread &thread);
    void Run(TCvAction &action, TVeltoServerEngine &engine);

    // Constant after construction.
    const TServerServices &FServices;
    TCvActionQueue &FQueue;
    const TCvActionQueueOptions FOptions;

    // Last: its thread uses everything above.
    TKroThread FThread;
};

// What became of a request to queue an action.
enum class TQueueResult {
    Added,
    Duplicate,    // the same identifier and data wait already: nothing added
    Refused,      // the action refused the data
    ShuttingDown, // the queue takes no more actions
    Unknown,      // no action class has the identifier
    NoQueue,      // there is no common queue
};

// The server's queue of background work: any thread asks for an action by
// identifier and data text; the queue's own thread runs the waiting actions
// one at a time, urgent ones first, each at most once.
//
// Thread-safe: AddActionToQueue, ActionCount and Shutdown may be called from
// any thread at once; destruction belongs to the owner, once no other
// thread calls in.
class TCvActionQueue {
public:
    // Starts the queue thread; its actions and its engine are made over the
    // services. The services and the process-wide item-access pool must
    // outlive the queue.
    explicit TCvActionQueue(const TServerServices &services, TCvActionQueueOptions options = {});
    // Stops and joins the thread (after its running action), then frees the
    // waiting actions without running them.
    ~TCvActionQueue();
    TCvActionQueue(const TCvActionQueue &) = delete;
    TCvActionQueue &operator=(const TCvActionQueue &) = delete;

    // Queues a new action of the class registered under `identifier` unless
    // the queue is shut down, the identifier is unknown, an action with the
    // same identifier and data waits already (unless `allowDuplicates`), or
    // the action refuses the data. Failures are logged, never raised.
    void AddActionToQueue(std::string_view identifier, bool allowDuplicates, std::string_view data) noexcept;
    // The same, logging nothing: answers what became of the request, and
    // what the action's creation or data reading raises passes.
    TQueueResult TryAddActionToQueue(std::string_view identifier, bool allowDuplicates, std::string_view data);
    // Actions waiting, not counting the running one.
    int ActionCount();
    // From now on every request is refused; waiting actions still run.
    void Shutdown() { FShutdown = true; }

private:
    friend class TQueueThread;
    // The first waiting action, taken out of the list; null when none waits.
    std::unique_ptr<TCvAction> TakeFirst();

    // Constant after construction.
    const TServerServices &FServices;

    std::atomic<bool> FShutdown{false};

    std::mutex FLock;
    std::deque<std::unique_ptr<TCvAction>> FActions; // guarded by FLock, in run order

    // Last: its thread takes actions from the list above.
    TQueueThread FThread;
};

// The server's common queue, which its owner sets once made and takes away
// (nullptr) before it goes: once SetCommonActionQueue returns, no request
// reaches the queue set before. Any thread may queue on it.
void SetCommonActionQueue(TCvActionQueue *queue);
// AddActionToQueue on the common queue; without one, logged at error level.
void AddActionToCommonQueue(std::string_view identifier, bool allowDuplicates, std::string_view data) noexcept;
// TryAddActionToQueue on the common queue; NoQueue without one.
TQueueResult TryAddActionToCommonQueue(std::string_view identifier, bool allowDuplicates, std::string_view data);

// The process-wide maker of action queues, bound once by the server manager
// with the server's services and the settings of its queues.
//
// Thread-safe: GetNewQueue may be called from any thread.
class TCvActionFactory {
public:
    // The services must outlive the factory and every queue it makes.
    TCvActionFactory(const TServerServices &services, TCvActionQueueOptions options)
        : FServices(services), FOptions(options)
    {
    }

    std::unique_ptr<TCvActionQueue> GetNewQueue() const
    {
        return std::make_unique<TCvActionQueue>(FServices, FOptions);
    }

    bool IsOver(const TServerServices &services) const { return &FServices == &services; }

private:
    // Constant after construction.
    const TServerServices &FServices;
    const TCvActionQueueOptions FOptions;
};

// Creates the process-wide factory, replacing one bound before.
void BindToActionFactory(const TServerServices &services, TCvActionQueueOptions options);
// Drops the factory when it was bound with these services, before they go,
// so that none is handed out over services that are gone; one bound with
// other services stays.
void UnbindActionFactory(const TServerServices &services);
// The bound factory; raises when none is bound. Valid until the next bind or
// unbind.
TCvActionFactory &ActionFactory();

} // namespace server
