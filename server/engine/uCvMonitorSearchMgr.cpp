#include "server/engine/uCvMonitorSearchMgr.h"

#include <memory>
#include <mutex>

namespace {

std::mutex SingletonLock;
std::unique_ptr<TCvMonitorSearchMgr> SingletonInstance;  // guarded by SingletonLock

} // namespace

TCvMonitorSearchMgr::TCvMonitorSearchMgr(TMonitorSearchOptions options)
    : FR3300MonitorSearch(FMonitorSearchResults, std::move(options.R3300)),
      FR3302MonitorSearch(FMonitorSearchResults, std::move(options.R3302))
{
}

TCvMonitorSearchMgr &TCvMonitorSearchMgr::Singleton()
{
    const std::lock_guard lock(SingletonLock);
    if (!SingletonInstance)
        SingletonInstance = std::make_unique<TCvMonitorSearchMgr>();
    return *SingletonInstance;
}

void TCvMonitorSearchMgr::CloseSingleton()
{
    std::unique_ptr<TCvMonitorSearchMgr> closing;
    {
        const std::lock_guard lock(SingletonLock);
        closing = std::move(SingletonInstance);
    }
    // The searches stop outside the lock: their threads take no part in it.
}

void TCvMonitorSearchMgr::SetTiming(int broadcastGapMs, int sleepMs)
{
    FR3300MonitorSearch.SetBroadcastGapDelay(broadcastGapMs);
    FR3300MonitorSearch.SetThreadSleep(sleepMs);
    FR3302MonitorSearch.SetBroadcastGapDelay(broadcastGapMs);
    FR3302MonitorSearch.SetThreadSleep(sleepMs);
}

void TCvMonitorSearchMgr::Start()
{
    FR3300MonitorSearch.SetRunning(FFindR3300s);
    FR3302MonitorSearch.SetRunning(FFindR3302s);
}

void TCvMonitorSearchMgr::GetHost(const std::string &sitename, std::string &host)
{
    FMonitorSearchResults.GetHost(sitename, host);
}

void TCvMonitorSearchMgr::ListResults(TMonitorSearchResults &list)
{
    FMonitorSearchResults.ListMonitors(list);
}
