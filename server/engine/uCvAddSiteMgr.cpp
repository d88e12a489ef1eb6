/*
 * Routes add-site calls to one of two workers by the monitor type in the connection settings, and
 * passes site checks to a thread of their own. FMonitorType is the only state kept here: an
 * accepted start sets it, and the status queries and Cancel read it to pick their worker. Each
 * query reads it anew, so two queries in a row can speak of different jobs if a start falls
 * between them.
 */
#include "server/engine/uCvAddSiteMgr.h"

#include "model/sites/uConnectionInfo.h"
#include "model/sites/uR3300AndConnection.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

namespace server {

namespace {

constexpr int R3300Model = 1;
constexpr int R3302Model = 2;

} // namespace

TAddSiteOptions AddSiteOptionsFromServerParameters(const TServerParameters &parameters)
{
    TAddSiteOptions options;
    options.SiteCheck.MaxDownloadsPerDay = parameters.Server.AddSiteMaxDownloadsPerDay;
    options.Worker.LaptopMode = parameters.Server.LaptopMode;
    options.Worker.MemoryDownloadSkipFirst = parameters.DownloadSchedule.MemoryDownloadSkipFirst;
    options.Worker.R3302Link = R3302LinkSettingsFromServerParameters(parameters);
    return options;
}

// The fields are built in the order the class declares them, so the R3300 worker copies
// options.Worker before the R3302 worker moves it away. Declaring the R3302 worker first would
// leave the other one with moved-from options.
TCvAddSiteMgr::TCvAddSiteMgr(const TServerServices &services, TAddSiteOptions options)
    : FSiteCheck(services, options.SiteCheck), FR3300Worker(services, options.Worker),
      FR3302Worker(services, std::move(options.Worker))
{
}

bool TCvAddSiteMgr::SiteCheckStart(const TR3300AndConnection &bundle)
{
    return FSiteCheck.SiteCheckStart(bundle);
}

TSiteCheckResult TCvAddSiteMgr::GetSiteCheckResult(int &responseCode, std::string &response, std::string &siteName,
                                                   int &downloadCount) const
{
    return FSiteCheck.GetResult(responseCode, response, siteName, downloadCount);
}

bool TCvAddSiteMgr::AddSite(const TR3300AndConnection &bundle)
{
    const TConnectionInfo *connectionInfo = bundle.GetConnectionInfo();
    if (!connectionInfo)
        return false;
    // Type 2, for example, selects FR3302Worker; type 3 selects none, so the pointer stays null
    // and the call answers false.
    const int monitorType = connectionInfo->GetMonitorType();
    TCvAddSiteWorkerThread *worker = nullptr;
    if (monitorType == R3300Model)
        worker = &FR3300Worker;
    else if (monitorType == R3302Model)
        worker = &FR3302Worker;
    // A refused start leaves the queries on the job that runs: its client
    // must not read another model's job as its own.
    if (!worker || !worker->AddSite(bundle))
        return false;
    FMonitorType.store(monitorType);
    return true;
}

TAddSiteResult TCvAddSiteMgr::GetAddSiteResult() const
{
    return ActiveWorker().GetAddSiteResult();
}

TAddSiteState TCvAddSiteMgr::GetAddSiteState() const
{
    return ActiveWorker().GetAddSiteState();
}

int TCvAddSiteMgr::GetR3300ID() const
{
    return ActiveWorker().GetR3300ID();
}

void TCvAddSiteMgr::GetLastError(std::string &text) const
{
    text = ActiveWorker().GetLastError();
}

void TCvAddSiteMgr::Cancel()
{
    ActiveWorker().Cancel();
}

TCvAddSiteWorkerThread &TCvAddSiteMgr::ActiveWorker()
{
    // The cast gives both branches the common base type; the two worker classes are siblings and
    // would not combine without it.
    return FMonitorType.load() == R3302Model ? static_cast<TCvAddSiteWorkerThread &>(FR3302Worker) : FR3300Worker;
}

const TCvAddSiteWorkerThread &TCvAddSiteMgr::ActiveWorker() const
{
    return FMonitorType.load() == R3302Model ? static_cast<const TCvAddSiteWorkerThread &>(FR3302Worker)
                                             : FR3300Worker;
}

} // namespace server
