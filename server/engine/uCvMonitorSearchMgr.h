#pragma once

#include "model/sites/uMonitorSearchResult.h"
#include "server/controllers/r3300/uR3300MonitorSearch.h"
#include "server/controllers/r3302/uR3302MonitorSearch.h"
#include "server/controllers/uThreadSafeMonitorSearchResults.h"
#include "server/settings/uServerNamespace.h"

#include <atomic>
#include <string>

namespace server {

// Where the two background searches look; the defaults are the controllers'
// own ports. Tests point them at their own peers.
struct TMonitorSearchOptions {
    TR3300SearchOptions R3300;
    TR3302SearchOptions R3302;
};

struct TServerParameters;

// The options as [MONITOR SEARCH] sets them.
TMonitorSearchOptions MonitorSearchOptionsFromServerParameters(const TServerParameters &parameters);

// Owns the background R3300 and R3302 searches and the results they share:
// switches them on or off as its flags say and sets their timing; the engine
// reads the results. Both searches stay idle until Start finds a flag set.
//
// Thread-safe: any thread may use a manager. The server's services make it
// at the server's start and close it at its stop, when no other thread uses it.
class TCvMonitorSearchMgr {
public:
    explicit TCvMonitorSearchMgr(TMonitorSearchOptions options = {});
    // Stops both searches and waits for their threads.
    ~TCvMonitorSearchMgr() = default;
    TCvMonitorSearchMgr(const TCvMonitorSearchMgr &) = delete;
    TCvMonitorSearchMgr &operator=(const TCvMonitorSearchMgr &) = delete;

    bool FindR3300s() const { return FFindR3300s; }
    void SetFindR3300s(bool find) { FFindR3300s = find; }
    bool FindR3302s() const { return FFindR3302s; }
    void SetFindR3302s(bool find) { FFindR3302s = find; }

    // The pause between a cycle's broadcast and its site-name pass, and
    // between two cycles, of both searches; each applies from its next wait.
    void SetTiming(int broadcastGapMs, int sleepMs);
    // Runs each search as its flag says now; again later, switches them anew.
    void Start();
    // Leaves `host` as it is when no detected controller has the site name.
    void GetHost(const std::string &sitename, std::string &host);
    // Replaces `list` with copies of all detected controllers.
    void ListResults(TMonitorSearchResults &list);

private:
    std::atomic<bool> FFindR3300s{false};
    std::atomic<bool> FFindR3302s{false};
    // Constant after construction; the searches write into the results and
    // are destroyed, threads awaited, before them.
    TThreadSafeMonitorSearchResults FMonitorSearchResults;
    TR3300MonitorSearch FR3300MonitorSearch;
    TR3302MonitorSearch FR3302MonitorSearch;
};

} // namespace server
