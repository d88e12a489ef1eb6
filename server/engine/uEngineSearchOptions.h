#pragma once

#include "server/controllers/uR3302Finder.h"
#include "server/engine/uSiteFinder.h"

#include <chrono>

class TCvMonitorSearchMgr;

// Where the engine's on-demand searches look and whose detected controllers
// it reads; the defaults are the controllers' own ports, an R3302 collection
// of 2000 ms and the process's monitor-search manager. Tests put their own
// peers and manager here.
struct TEngineSearchOptions {
    TSiteFinderOptions SiteFinder;
    TR3302FinderOptions R3302Finder{.CollectTime = std::chrono::milliseconds(2000)};
    // nullptr: the process's manager (TCvMonitorSearchMgr::Singleton);
    // another must outlive the call it is given to.
    TCvMonitorSearchMgr *Manager = nullptr;
};
