#pragma once

#include "server/controllers/r3302/uR3302Finder.h"
#include "server/engine/uSiteFinder.h"
#include "server/settings/uServerNamespace.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace server {

class TCvMonitorSearchMgr;
struct TServerParameters;

// Where the engine's on-demand searches look and whose detected controllers
// it reads; the defaults are the controllers' own ports, an R3302 collection
// of 2000 ms and the services' monitor-search manager. Tests put their own
// peers and manager here.
struct TEngineSearchOptions {
    TSiteFinderOptions SiteFinder;
    TR3302FinderOptions R3302Finder{.CollectTime = std::chrono::milliseconds(2000)};
    // nullptr: the manager of the engine's services (MonitorSearch());
    // another must outlive the call it is given to.
    TCvMonitorSearchMgr *Manager = nullptr;
};

// The adapters a search probes on: one network of each address alone (its
// directed broadcast is the address itself); none given: this computer's.
std::function<std::vector<platform::NetworkAdaptor>()> MonitorSearchAdapters(const std::vector<std::string> &addresses);

// The options of an operator's search as [MONITOR SEARCH] sets them.
TEngineSearchOptions EngineSearchOptionsFromServerParameters(const TServerParameters &parameters);

} // namespace server
