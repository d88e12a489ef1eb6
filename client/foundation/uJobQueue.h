#pragma once

#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroThread.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

using namespace kroshare;

class QObject;

// One piece of background work. A view creates it with the object its result
// goes to and pushes it on a queue, which owns it from then on: Execute runs
// on the queue's worker, the result is read by the owner's callback on the
// window thread, and the queue frees the job afterwards.
class TJob {
public:
    explicit TJob(void *owner) : FOwner(owner) {}
    virtual ~TJob() = default;
    TJob(const TJob &) = delete;
    TJob &operator=(const TJob &) = delete;

    // Runs on the worker thread; uses only the job's own fields.
    virtual void Execute() = 0;

    // Milliseconds from the push to the end of Execute.
    std::int32_t JobTime() const { return FJobTime; }
    TDateTime JobStart() const { return FJobStart; }
    // What Execute raised, or null.
    const std::exception_ptr &FatalException() const { return FFatalException; }
    void *Obj() const { return FObj; }
    void SetObj(void *obj) { FObj = obj; }
    std::int32_t ID() const { return FID; }
    void SetID(std::int32_t id) { FID = id; }
    void *Owner() const { return FOwner; }

private:
    friend class TJobQueue;

    TDateTime FJobStart;
    std::chrono::steady_clock::time_point FPushed;
    std::int32_t FJobTime = 0;
    std::exception_ptr FFatalException;
    void *FObj = nullptr;
    std::int32_t FID = 0;
    void *FOwner;
    // The queue's generation at the push: a job of an older one is freed
    // without delivery.
    std::uint64_t FGeneration = 0;
};

// One registration on a queue: the callback that receives the finished jobs
// of its owner.
class TQueueClient {
public:
    using TNotifyEvent = std::function<void(TJob &sender)>;

    TQueueClient(void *owner, TNotifyEvent event) : FNotifyEvent(std::move(event)), FOwner(owner) {}
    void *Owner() const { return FOwner; }
    const TNotifyEvent &UpdateEvent() const { return FNotifyEvent; }

private:
    TNotifyEvent FNotifyEvent;
    void *FOwner;
};

// A worker thread that runs pushed jobs one at a time, oldest first, and
// hands each finished job back to the window thread, where it reaches the
// registration of its owner. Created, used and destroyed on the window
// thread (the thread with the Qt event loop); only the worker runs jobs.
// Results travel as queued invocations to a receiver object of the queue's
// own on that thread, so they arrive in the order the worker posted them.
class TJobQueue {
public:
    using TExceptionEvent = std::function<void(TJob &job, const std::exception &e)>;
    using TNotifyEvent = std::function<void()>;

    TJobQueue();
    virtual ~TJobQueue();
    TJobQueue(const TJobQueue &) = delete;
    TJobQueue &operator=(const TJobQueue &) = delete;

    // Takes the job over and queues it unless it is already waiting. An
    // absent job or one without owner raises EAssertionFailed (and is the
    // caller's still).
    virtual void Push(TJob *job);

    // An absent owner or callback raises EAssertionFailed; a second
    // registration of the same owner keeps the first callback.
    void RegisterClient(void *owner, TQueueClient::TNotifyEvent event);
    void UnRegisterClient(void *owner);

    // Frees every waiting and finished job; the job running now is freed
    // without delivery when it ends.
    void ClearQueues();

    // Jobs waiting to run.
    int Count() const;

    // A failed job with what it raised, on the window thread. Unset, the
    // failure goes to the application's exception report.
    void SetOnException(TExceptionEvent event) { FOnException = std::move(event); }
    // After each batch of deliveries.
    void SetJobComplete(TNotifyEvent event) { FOnJobComplete = std::move(event); }
    // When the worker takes a job, before it runs.
    void SetJobStart(TNotifyEvent event) { FOnJobStart = std::move(event); }

protected:
    // Asks the worker to stop: it takes no further job.
    void RequestWorkerStop();
    // Tells the worker to stop and waits for it; the owner of what running
    // jobs use calls it before that goes. Idempotent.
    void StopWorker();
    // From here on the window thread handles no message of the queue.
    void BeginDestroy() { FDestroying = true; }

private:
    void WorkerLoop(TKroThread &thread);
    void Post(void (TJobQueue::*handler)());
    void Deliver();
    void Failure();
    void JobStarted();
    // A handler's exception: a debug line and the application's report.
    static void Report(const std::exception &e);
    TQueueClient *FindClient(void *owner);

    // Window thread only.
    bool FDestroying = false;
    std::vector<std::unique_ptr<TQueueClient>> FClients;
    TExceptionEvent FOnException;
    TNotifyEvent FOnJobComplete;
    TNotifyEvent FOnJobStart;
    // Lives on the window thread; freed first, so what it has pending is lost.
    std::unique_ptr<QObject> FReceiver;

    // FCS guards these; FWork wakes the worker when a job arrives, the
    // pause ends or a stop is asked.
    mutable std::mutex FCS;
    std::condition_variable_any FWork;
    std::deque<std::unique_ptr<TJob>> FIn;
    std::deque<std::unique_ptr<TJob>> FOut;
    std::unique_ptr<TJob> FJobException;
    bool FPause = false;
    std::uint64_t FGeneration = 0;

    // Declared last: joined before the fields it uses go.
    TKroThread FThread;
};
