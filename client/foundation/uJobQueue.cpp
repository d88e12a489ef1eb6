#include "client/foundation/uJobQueue.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroExceptions.h"
#include "client/foundation/uClientExceptionReport.h"
#include "protocol/uCvProtocolErrors.h"

#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <string>
#include <utility>

using namespace kroshare;
using namespace protocol;

TJobQueue::TJobQueue()
    : FReceiver(std::make_unique<QObject>()), FThread("TJobQueue", [this](TKroThread &thread) { WorkerLoop(thread); })
{
    FThread.Start();
}

TJobQueue::~TJobQueue()
{
    BeginDestroy();
    StopWorker();
    FReceiver.reset();
}

void TJobQueue::RequestWorkerStop()
{
    FThread.RequestStop();
    FWork.notify_all();
}

void TJobQueue::StopWorker()
{
    RequestWorkerStop();
    FThread.Stop();
}

void TJobQueue::Push(TJob *job)
{
    if (job == nullptr)
        throw EAssertionFailed("TJobQueue.Push: no job");
    if (job->Owner() == nullptr)
        throw EAssertionFailed("TJobQueue.Push: the job has no owner");
    {
        const std::lock_guard guard(FCS);
        if (std::any_of(FIn.begin(), FIn.end(), [&](const std::unique_ptr<TJob> &each) { return each.get() == job; }))
            return;
        job->FJobStart = Now();
        job->FPushed = std::chrono::steady_clock::now();
        job->FGeneration = FGeneration;
        FIn.emplace_back(job);
    }
    FWork.notify_all();
}

void TJobQueue::RegisterClient(void *owner, TQueueClient::TNotifyEvent event)
{
    if (owner == nullptr)
        throw EAssertionFailed("TJobQueue.RegisterClient: no owner");
    if (!event)
        throw EAssertionFailed("TJobQueue.RegisterClient: no callback");
    if (FindClient(owner) == nullptr)
        FClients.push_back(std::make_unique<TQueueClient>(owner, std::move(event)));
}

void TJobQueue::UnRegisterClient(void *owner)
{
    if (owner == nullptr)
        throw EAssertionFailed("TJobQueue.UnRegisterClient: no owner");
    std::erase_if(FClients, [&](const std::unique_ptr<TQueueClient> &each) { return each->Owner() == owner; });
}

void TJobQueue::ClearQueues()
{
    std::deque<std::unique_ptr<TJob>> in, out;
    const std::lock_guard guard(FCS);
    in.swap(FIn);
    out.swap(FOut);
    ++FGeneration;
}

int TJobQueue::Count() const
{
    const std::lock_guard guard(FCS);
    return static_cast<int>(FIn.size());
}

TQueueClient *TJobQueue::FindClient(void *owner)
{
    const auto found = std::find_if(FClients.begin(), FClients.end(),
                                    [&](const std::unique_ptr<TQueueClient> &each) { return each->Owner() == owner; });
    return found == FClients.end() ? nullptr : found->get();
}

void TJobQueue::WorkerLoop(TKroThread &thread)
{
    while (!thread.StopRequested()) {
        try {
            std::unique_ptr<TJob> job;
            {
                std::unique_lock lock(FCS);
                if (!FWork.wait(lock, thread.StopToken(), [&] { return !FIn.empty() && !FPause; }))
                    return;
                job = std::move(FIn.front());
                FIn.pop_front();
            }
            Post(&TJobQueue::JobStarted);
            try {
                job->Execute();
            } catch (...) {
                job->FFatalException = std::current_exception();
            }
            job->FJobTime = static_cast<std::int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                          std::chrono::steady_clock::now() - job->FPushed)
                                                          .count());
            const bool failed = job->FFatalException != nullptr;
            std::deque<std::unique_ptr<TJob>> discarded, undelivered;
            {
                const std::lock_guard guard(FCS);
                if (failed) {
                    // Nothing runs until the window thread has seen the failure.
                    FJobException = std::move(job);
                    FPause = true;
                    discarded.swap(FIn);
                    undelivered.swap(FOut);
                } else {
                    FOut.push_back(std::move(job));
                }
            }
            Post(failed ? &TJobQueue::Failure : &TJobQueue::Deliver);
        } catch (...) {
            // The loop must outlive anything a job's bookkeeping raises.
        }
    }
}

void TJobQueue::Post(void (TJobQueue::*handler)())
{
    QMetaObject::invokeMethod(
        FReceiver.get(),
        [this, handler] {
            if (!FDestroying)
                (this->*handler)();
        },
        Qt::QueuedConnection);
}

void TJobQueue::Report(const std::exception &e)
{
    Log(CvExceptionClassName(e) + " " + e.what(), ltDebug);
    ReportClientException(e);
}

void TJobQueue::Deliver()
{
    for (;;) {
        std::unique_ptr<TJob> job;
        bool current = false;
        {
            const std::lock_guard guard(FCS);
            if (FOut.empty())
                break;
            job = std::move(FOut.front());
            FOut.pop_front();
            current = job->FGeneration == FGeneration;
        }
        if (!current || job->FFatalException)
            continue;
        const TQueueClient *client = FindClient(job->Owner());
        if (client == nullptr)
            continue;
        // A copy: the callback may unregister its owner.
        const TQueueClient::TNotifyEvent event = client->UpdateEvent();
        try {
            event(*job);
        } catch (const std::exception &e) {
            // The rest of the batch waits for the next delivery.
            Report(e);
            return;
        }
    }
    if (FOnJobComplete) {
        try {
            FOnJobComplete();
        } catch (const std::exception &e) {
            Report(e);
        }
    }
}

void TJobQueue::Failure()
{
    std::unique_ptr<TJob> failed;
    std::deque<std::unique_ptr<TJob>> in, out;
    bool current = false;
    {
        const std::lock_guard guard(FCS);
        in.swap(FIn);
        out.swap(FOut);
        failed = std::move(FJobException);
        current = failed && failed->FGeneration == FGeneration;
    }
    in.clear();
    out.clear();
    if (current && failed->FFatalException) {
        try {
            try {
                std::rethrow_exception(failed->FFatalException);
            } catch (const std::exception &e) {
                if (FOnException)
                    FOnException(*failed, e);
                else
                    ReportClientException(e);
            } catch (...) {
                const Exception unknown("Unknown exception");
                if (FOnException)
                    FOnException(*failed, unknown);
                else
                    ReportClientException(unknown);
            }
        } catch (const std::exception &e) {
            Report(e);
        }
    }
    {
        const std::lock_guard guard(FCS);
        FPause = false;
    }
    FWork.notify_all();
}

void TJobQueue::JobStarted()
{
    if (!FOnJobStart)
        return;
    try {
        FOnJobStart();
    } catch (const std::exception &e) {
        Report(e);
    }
}
