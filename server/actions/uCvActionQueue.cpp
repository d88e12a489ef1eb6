#include "server/actions/uCvActionQueue.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKroItemAccessPool.h"
#include "platform/uOSThread.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/actions/uCvAction.h"

#include <algorithm>
#include <string>

namespace server {

using namespace std::chrono;

namespace {

// The queue thread looks for work this often and starts at most one action
// each time.
constexpr milliseconds WakeInterval(100);

constexpr int UrgentPriority = 10;

std::mutex FactoryLock;
std::unique_ptr<TCvActionFactory> Factory; // guarded by FactoryLock

} // namespace

// ---- the queue thread ----

TQueueThread::TQueueThread(const TServerServices &services, TCvActionQueue &queue, TCvActionQueueOptions options)
    : FServices(services), FQueue(queue), FOptions(options),
      FThread("Action", [this](TKroThread &thread) { Execute(thread); })
{
}

void TQueueThread::Execute(TKroThread &thread)
{
    // Named first, so that the connection's log lines carry the name.
    SetThreadName("Action-" + std::to_string(platform::CurrentThreadId()));
    // Held for the thread's life: each engine operation of an action is a
    // transaction of its own inside it.
    TKroItemAccessLock access(true);
    TVeltoServerEngine engine(FServices);
    while (thread.Sleep(WakeInterval)) {
        if (std::unique_ptr<TCvAction> action = FQueue.TakeFirst())
            Run(*action, engine);
    }
}

void TQueueThread::Run(TCvAction &action, TVeltoServerEngine &engine)
{
    action.SetRunner(&engine, this);
    const auto start = steady_clock::now();
    // A failed action is logged by TryAction and not tried again.
    action.TryAction();
    if (FOptions.LogTiming) {
        const milliseconds taken = duration_cast<milliseconds>(steady_clock::now() - start);
        const char *kind = taken > FOptions.TimeLimit ? "[Action Excessive Timing]" : "[Action Timing]";
        Log(std::string("[ActionQueue]") + kind + "Name=" + action.ActionIdentifier() +
                ",Duration=" + std::to_string(taken.count()) + "ms",
            ltDebug);
    }
    action.SetRunner(nullptr, nullptr);
}

// ---- the queue ----

TCvActionQueue::TCvActionQueue(const TServerServices &services, TCvActionQueueOptions options)
    : FServices(services), FThread(services, *this, options)
{
    FThread.Start();
}

TCvActionQueue::~TCvActionQueue()
{
    FThread.Stop();
    // Dropped unrun; nobody else reaches the list any more.
    FActions.clear();
}

void TCvActionQueue::AddActionToQueue(std::string_view identifier, bool allowDuplicates, std::string_view data) noexcept
{
    try {
        switch (TryAddActionToQueue(identifier, allowDuplicates, data)) {
        case TQueueResult::ShuttingDown:
            Log("Can't add action to queue:" + std::string(identifier) + ". Queue is shutting down", ltDebug);
            break;
        case TQueueResult::Unknown:
            Log("Can't find Action for:" + std::string(identifier), ltError);
            break;
        default:
            break;
        }
    } catch (const std::exception &e) {
        Log("Failed to queue action " + std::string(identifier) + ", " + std::string(data) +
                " with exception:" + ExceptionClassName(e) + ":" + e.what(),
            ltException);
    } catch (...) {
        Log("Failed to queue action " + std::string(identifier) + ", " + std::string(data) +
                " with exception:unknown",
            ltException);
    }
}

TQueueResult TCvActionQueue::TryAddActionToQueue(std::string_view identifier, bool allowDuplicates,
                                                 std::string_view data)
{
    if (FShutdown)
        return TQueueResult::ShuttingDown;
    const TCvActionCreate create = TCvActionRegistry::Find(identifier);
    if (!create)
        return TQueueResult::Unknown;
    std::string key = std::string(identifier) + std::string(data);
    const std::lock_guard guard(FLock);
    // The running action has left the list: a copy of it may wait.
    if (!allowDuplicates &&
        std::ranges::any_of(FActions, [&](const auto &waiting) { return waiting->Description() == key; }))
        return TQueueResult::Duplicate;
    std::unique_ptr<TCvAction> action = create(FServices);
    action->SetDescription(std::move(key));
    if (!action->AcceptDataPacket(std::string(data)))
        return TQueueResult::Refused;
    // The urgent action queued last runs first.
    if (action->GetPriority() == UrgentPriority)
        FActions.push_front(std::move(action));
    else
        FActions.push_back(std::move(action));
    return TQueueResult::Added;
}

int TCvActionQueue::ActionCount()
{
    const std::lock_guard guard(FLock);
    return static_cast<int>(FActions.size());
}

std::unique_ptr<TCvAction> TCvActionQueue::TakeFirst()
{
    const std::lock_guard guard(FLock);
    if (FActions.empty())
        return nullptr;
    std::unique_ptr<TCvAction> action = std::move(FActions.front());
    FActions.pop_front();
    return action;
}

// ---- the common queue ----

namespace {

// Held while a request is handed to the common queue, so that the queue is
// not replaced (and freed) under it.
std::mutex CommonQueueLock;
TCvActionQueue *CommonQueue = nullptr; // guarded by CommonQueueLock

} // namespace

void SetCommonActionQueue(TCvActionQueue *queue)
{
    const std::lock_guard guard(CommonQueueLock);
    CommonQueue = queue;
}

void AddActionToCommonQueue(std::string_view identifier, bool allowDuplicates, std::string_view data) noexcept
{
    const std::lock_guard guard(CommonQueueLock);
    if (CommonQueue)
        CommonQueue->AddActionToQueue(identifier, allowDuplicates, data);
    else
        Log("Common Queue not Assigned. Can't add action to queue:" + std::string(identifier), ltError);
}

TQueueResult TryAddActionToCommonQueue(std::string_view identifier, bool allowDuplicates, std::string_view data)
{
    const std::lock_guard guard(CommonQueueLock);
    return CommonQueue ? CommonQueue->TryAddActionToQueue(identifier, allowDuplicates, data) : TQueueResult::NoQueue;
}

// ---- the factory ----

void BindToActionFactory(const TServerServices &services, TCvActionQueueOptions options)
{
    auto factory = std::make_unique<TCvActionFactory>(services, options);
    const std::lock_guard guard(FactoryLock);
    Factory = std::move(factory);
}

void UnbindActionFactory(const TServerServices &services)
{
    std::unique_ptr<TCvActionFactory> unbound;
    const std::lock_guard guard(FactoryLock);
    if (Factory && Factory->IsOver(services))
        unbound = std::move(Factory);
}

TCvActionFactory &ActionFactory()
{
    const std::lock_guard guard(FactoryLock);
    if (!Factory)
        throw Exception("The action factory is not bound");
    return *Factory;
}

} // namespace server
