/*
 * Turns the server's monitor search settings into options for two controller searches and runs
 * those searches over one shared set of results. The options go in once, at construction; after
 * that a caller sets flags and timing, and Start hands the flags on to the searches. What the
 * searches find is read back from the shared results, by site name or as a whole list.
 */
#include "server/engine/uCvMonitorSearchMgr.h"

#include "server/engine/uEngineSearchOptions.h"
#include "server/settings/uServerParameters.h"

namespace server {

TMonitorSearchOptions MonitorSearchOptionsFromServerParameters(const TServerParameters &parameters)
{
    const auto &ms = parameters.MonitorSearch;
    TMonitorSearchOptions options;
    // Converted once and assigned to both searches, so that the two look on the same adapters.
    const auto adapters = MonitorSearchAdapters(ms.Adapters);
    options.R3300.Adapters = adapters;
    options.R3300.HostAddresses = ms.HostAddresses;
    options.R3300.ProbePort = ms.R3300ProbePort;
    options.R3300.SiteNamePort = ms.R3300SiteNamePort;
    options.R3300.SendPortBase = ms.R3300SendPortBase;
    options.R3300.ListenPortBase = ms.R3300ListenPortBase;
    options.R3302.Adapters = adapters;
    options.R3302.QueryPort = ms.R3302QueryPort;
    options.R3302.ListenPortBase = ms.R3302ListenPortBase;
    options.R3302.SiteNamePort = ms.R3302SiteNamePort;
    return options;
}

// Each search moves from its own half of the options, so the two moves touch different members.
TCvMonitorSearchMgr::TCvMonitorSearchMgr(TMonitorSearchOptions options)
    : FR3300MonitorSearch(FMonitorSearchResults, std::move(options.R3300)),
      FR3302MonitorSearch(FMonitorSearchResults, std::move(options.R3302))
{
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
    // A flag set earlier only reaches its search here.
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

} // namespace server
