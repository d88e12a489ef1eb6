#pragma once

#include "KroShare/uKroThread.h"
#include "server/settings/uServerNamespace.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <string>

namespace server {

// The threads that serve the call server's connections: Ready of them wait
// from the start, and a job that finds none idle gets a new one, which stays
// in the pool afterwards. The call server's caps (logged-in connections, and
// connections still logging in per peer address) bound how many run at once,
// and so how many the pool ever holds.
//
// Thread-safe: any thread may Submit; Stop belongs to the owner and waits for
// every job submitted to have run (their owner makes them return soon).
class TCvConnectionThreadPool {
public:
    using TJob = std::function<void()>;
    static constexpr std::size_t Ready = 10;

    explicit TCvConnectionThreadPool(std::string name);
    ~TCvConnectionThreadPool();
    TCvConnectionThreadPool(const TCvConnectionThreadPool &) = delete;
    TCvConnectionThreadPool &operator=(const TCvConnectionThreadPool &) = delete;

    // Runs the job on an idle thread, or on a new one. False once stopping.
    bool Submit(TJob job);
    // Refuses further jobs, waits for those submitted to run, and joins.
    void Stop();
    std::size_t ThreadCount() const;

private:
    void AddThread();
    void Work(TKroThread &thread);

    // Constant after construction.
    const std::string FName;

    mutable std::mutex FLock;
    std::condition_variable FJobArrived;
    // Guarded by FLock.
    std::deque<TJob> FJobs;
    std::size_t FIdle = 0;
    bool FStopping = false;
    // Guarded by FLock for adding; joined by Stop once FStopping is set.
    std::list<TKroThread> FThreads;
};

} // namespace server
