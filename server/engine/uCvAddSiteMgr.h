#pragma once

#include "server/engine/uCvAddR3300WorkerThread.h"
#include "server/engine/uCvAddR3302WorkerThread.h"
#include "server/engine/uCvSiteCheckThread.h"
#include "server/settings/uServerNamespace.h"

#include <atomic>
#include <string>

namespace model {
class TR3300AndConnection;
} // namespace model

namespace server {

class TServerServices;
struct TServerParameters;

struct TAddSiteOptions {
    TSiteCheckOptions SiteCheck;
    // Both workers'.
    TAddSiteWorkerOptions Worker;
};

// The options of the running server: the R3302 worker's connection gets the
// controllers' token as the settings hold it (from the credentials store).
// Its logging switch points into `parameters`, which must outlive the
// manager.
TAddSiteOptions AddSiteOptionsFromServerParameters(const TServerParameters &parameters);

// Adds new monitored sites: owns the site check and one add-site worker per
// controller model, each on a thread of its own from construction until
// destruction, and answers the status queries of the call handler for the
// worker of the model whose job was started last (the R3300's until then).
//
// Thread-safe: any thread may start, cancel and read. The server's services
// make it at the start of the primary services and close it at their
// stop, when no other thread uses it. The services the workers' engines are
// made with must outlive the manager.
class TCvAddSiteMgr {
public:
    TCvAddSiteMgr(const TServerServices &services, TAddSiteOptions options);
    // Stops and waits for the R3302 worker, the R3300 worker and the site
    // check, in this order.
    ~TCvAddSiteMgr() = default;
    TCvAddSiteMgr(const TCvAddSiteMgr &) = delete;
    TCvAddSiteMgr &operator=(const TCvAddSiteMgr &) = delete;

    bool SiteCheckStart(const TR3300AndConnection &bundle);
    TSiteCheckResult GetSiteCheckResult(int &responseCode, std::string &response, std::string &siteName,
                                        int &downloadCount) const;

    // Starts the job on the worker of the settings' monitor type (1 R3300, 2
    // R3302), which then answers the status queries; false for a busy
    // worker, another type or a bundle without settings, which change
    // nothing.
    bool AddSite(const TR3300AndConnection &bundle);
    // Of the worker of the last job started.
    TAddSiteResult GetAddSiteResult() const;
    TAddSiteState GetAddSiteState() const;
    int GetR3300ID() const;
    void GetLastError(std::string &text) const;
    void Cancel();

private:
    // The worker of the last job started.
    TCvAddSiteWorkerThread &ActiveWorker();
    const TCvAddSiteWorkerThread &ActiveWorker() const;

    // The model of the last job started: 1 or 2.
    std::atomic<int> FMonitorType{1};
    // Constant after construction; destroyed in the reverse order.
    TCvSiteCheckThread FSiteCheck;
    TCvAddR3300WorkerThread FR3300Worker;
    TCvAddR3302WorkerThread FR3302Worker;
};

} // namespace server
