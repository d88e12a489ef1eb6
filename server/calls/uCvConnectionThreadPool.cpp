/*
 * Runs submitted jobs on a pool of threads that grows on demand. Submit queues a job under the
 * lock and wakes one worker; each worker loops in Work, taking the oldest job and running it with
 * the lock released. Threads are not retired between jobs; they end after Stop sets the flag and
 * the queue has run empty.
 */
#include "server/calls/uCvConnectionThreadPool.h"

#include "KroShare/uKroLog.h"

namespace server {

TCvConnectionThreadPool::TCvConnectionThreadPool(std::string name) : FName(std::move(name))
{
    std::lock_guard guard(FLock);
    for (std::size_t i = 0; i < Ready; ++i)
        AddThread();
}

TCvConnectionThreadPool::~TCvConnectionThreadPool() { Stop(); }

void TCvConnectionThreadPool::AddThread()
{
    TKroThread &thread =
        FThreads.emplace_back(FName + " " + std::to_string(FThreads.size() + 1), [this](TKroThread &self) { Work(self); });
    // Counted idle before it runs, so the next Submit already reckons with it. With 10 idle
    // threads, 10 queued jobs add none and the eleventh adds one.
    ++FIdle;
    thread.Start();
}

bool TCvConnectionThreadPool::Submit(TJob job)
{
    {
        std::lock_guard guard(FLock);
        if (FStopping)
            return false;
        FJobs.push_back(std::move(job));
        // Every idle thread already has a job waiting for it.
        if (FJobs.size() > FIdle)
            AddThread();
    }
    FJobArrived.notify_one();
    return true;
}

void TCvConnectionThreadPool::Stop()
{
    {
        std::lock_guard guard(FLock);
        FStopping = true;
    }
    FJobArrived.notify_all();
    // No thread is added once stopping, so the list stands still.
    for (TKroThread &thread : FThreads)
        thread.Stop();
}

std::size_t TCvConnectionThreadPool::ThreadCount() const
{
    std::lock_guard guard(FLock);
    return FThreads.size();
}

void TCvConnectionThreadPool::Work(TKroThread &)
{
    for (;;) {
        TJob job;
        {
            std::unique_lock guard(FLock);
            FJobArrived.wait(guard, [this] { return FStopping || !FJobs.empty(); });
            // Tests the queue, not FStopping, so jobs accepted before Stop still run.
            if (FJobs.empty())
                return;
            job = std::move(FJobs.front());
            FJobs.pop_front();
            --FIdle;
        }
        try {
            job();
        } catch (const std::exception &e) {
            KroLog(std::string("Connection thread failed: ") + e.what(), kltError);
        }
        std::lock_guard guard(FLock);
        ++FIdle;
    }
}

} // namespace server
