#include "server/alarms/uCvAlarmMgrWorkerThread.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uKroLog.h"
#include "model/events/uAlarmRegisterCaches.h"
#include "model/events/uR3302EventDetailCache.h"
#include "server/alarms/uCvAlarmMgrWorkerThreadJobs.h"
#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/controllers/r3300/uCvR3300ConnectionMgr.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/controllers/r3300/uR3300Procedures.h"
#include "server/controllers/r3302/uR3302Procedures.h"
#include "server/settings/uServerServices.h"

#include <memory>
#include <mutex>
#include <optional>

namespace server {

namespace {

std::string JobText(const TCvAlarmMgrWorkerThreadJob &job)
{
    return "[Worker]Monitor ID:" + std::to_string(job.FR3300ID) + ", Job Type:" + std::to_string(job.FJobType) +
           ", Alarm Type:" + std::to_string(job.FAlarmType) + ", Priority:" + std::to_string(job.FPriority);
}

void LogFailure(const std::exception &e, const TCvAlarmMgrWorkerThreadJob &job)
{
    Log("Exception: " + std::string(e.what()) + " in TCvAlarmMgrWorkerThread.Execute. " + JobText(job), ltError);
}

} // namespace

// Where the jobs a worker handed to links deliver their answers: its job
// list and caches, until the worker stops.
//
// Thread-safe: a delivery and Close hold Lock, so that once Close has
// returned no job touches the list or the caches.
struct TAlarmJobOutlet {
    std::mutex Lock;
    // Guarded by Lock; all null once closed.
    TCvAlarmMgrWorkerThreadJobs *Jobs = nullptr;
    TAlarmStatusRegisterCache *StatusCache = nullptr;
    TAlarmDetailRegisterCache *DetailCache = nullptr;

    void Close()
    {
        const std::lock_guard guard(Lock);
        Jobs = nullptr;
        StatusCache = nullptr;
        DetailCache = nullptr;
    }
};

namespace {

// An R3300 job on its controller's link. It holds one of the pool's
// references to the connection from the hand-over to its end, so that the
// pool keeps the connection open and does not free it meanwhile.
class TAlarmLinkJob : public TCvModBPostedRequest {
public:
    // `services` and the `pool` that lent the reference must outlive the
    // connection; `connection` must be the one the job is posted to.
    TAlarmLinkJob(const TServerServices &services, TCvModBConnection &connection, TCvR3300ConnectionMgr &pool,
                  const TCvAlarmMgrWorkerThreadJob &job, std::shared_ptr<TAlarmJobOutlet> outlet)
        : TCvModBPostedRequest(connection, connection.DefaultModbusAddress(), "TAlarmLinkJob"), FServices(services),
          FPool(pool), FJob(job), FOutlet(std::move(outlet))
    {
    }

    void Finished(std::exception_ptr error) noexcept override
    {
        try {
            FPool.Release(Connection());
        } catch (const std::exception &e) {
            KroLogExcept(e, "TAlarmLinkJob");
        }
        const std::lock_guard guard(FOutlet->Lock);
        if (!FOutlet->Jobs)
            return;
        try {
            if (error)
                std::rethrow_exception(error);
            Deliver(*FOutlet);
        } catch (const std::exception &e) {
            LogFailure(e, FJob);
        } catch (...) {
        }
        FOutlet->Jobs->JobDone(FJob, error != nullptr);
    }

    // The connection is being freed, so its reference no longer counts.
    void Abandoned() noexcept override
    {
        const std::lock_guard guard(FOutlet->Lock);
        if (FOutlet->Jobs)
            FOutlet->Jobs->JobDone(FJob, false);
    }

protected:
    void DoExecute() override
    {
        // On the link's own thread, so on the connection held and not one
        // borrowed from the pool.
        switch (FJob.FJobType) {
        case ALARM_JOB_R3300_STATUS:
            TR3300Procedures::GetAlarmStatusIds(FServices, Connection(), FJob.FR3300ID, FIndexes);
            break;
        case ALARM_JOB_R3300_DETAILS:
            FDetail = TMonitorAlarmDetail::Create();
            FDetail->EndUpdate();
            TR3300Procedures::GetAlarmDetailsById(FServices, Connection(), FJob.FR3300ID,
                                                  FJob.FAlarmType, *FDetail);
            break;
        case ALARM_JOB_R3300_CLEAR:
            TR3300Procedures::ClearAlarmByIndex(FServices, Connection(), FJob.FR3300ID,
                                                FJob.FAlarmType);
            break;
        default:
            break;
        }
    }

private:
    // Under the outlet's lock, while it is open.
    void Deliver(TAlarmJobOutlet &outlet)
    {
        if (FJob.FJobType == ALARM_JOB_R3300_STATUS) {
            auto cache = outlet.StatusCache->Lock();
            TAlarmStatusRegister &status = *cache->Add();
            status.SetR3300ID(FJob.FR3300ID);
            status.SetAlarmStatus(FIndexes.GetCommaDelimited());
            status.SetMonitorType(1);
            status.EndUpdate();
        } else if (FJob.FJobType == ALARM_JOB_R3300_DETAILS && FDetail) {
            auto cache = outlet.DetailCache->Lock();
            TMonitorAlarmDetail &copy = *cache->Add();
            TItemUpdate bracket(copy, false);
            copy.Assign(*FDetail);
        }
    }

    const TServerServices &FServices;
    TCvR3300ConnectionMgr &FPool;
    const TCvAlarmMgrWorkerThreadJob FJob;
    const std::shared_ptr<TAlarmJobOutlet> FOutlet;
    // What DoExecute read, for Finished.
    TIntegerList FIndexes;
    std::unique_ptr<TMonitorAlarmDetail> FDetail;
};

} // namespace

TCvAlarmMgrWorkerThread::TCvAlarmMgrWorkerThread(const TServerServices &services, std::string name,
                                                 std::chrono::milliseconds sleep)
    : FServices(services), FSleep(sleep), FThread(std::move(name), [this](TKroThread &) { Execute(); })
{
}

TCvAlarmMgrWorkerThread::~TCvAlarmMgrWorkerThread()
{
    WaitFor();
}

void TCvAlarmMgrWorkerThread::Execute()
{
    // One database access for the thread's whole life, each use its own
    // transaction.
    std::optional<TKroItemAccessLock> access;
    try {
        access.emplace(true);
    } catch (const std::exception &e) {
        Log("Exception: " + std::string(e.what()) + " in TCvAlarmMgrWorkerThread.Execute. ", ltError);
    }
    // Jobs that wait are taken one after the other; the sleep only passes
    // the time while none is queued, and a job queued ends it.
    const std::stop_token stop = FThread.StopToken();
    while (!stop.stop_requested()) {
        TCvAlarmMgrWorkerThreadJob job;
        const bool taken = FJobs && FJobs->GetNextJob(job);
        if (taken)
            Run(job);
        ++FTurns;
        if (taken)
            continue;
        if (FJobs)
            FJobs->WaitForJob(stop, FSleep);
        else
            FThread.Sleep(FSleep);
    }
}

void TCvAlarmMgrWorkerThread::Resume()
{
    auto outlet = std::make_shared<TAlarmJobOutlet>();
    outlet->Jobs = FJobs;
    outlet->StatusCache = FStatusCache;
    outlet->DetailCache = FDetailCache;
    FOutlet = std::move(outlet);
    FThread.Start();
}

void TCvAlarmMgrWorkerThread::WaitFor()
{
    FThread.Stop();
    if (FOutlet)
        FOutlet->Close();
}

void TCvAlarmMgrWorkerThread::Run(const TCvAlarmMgrWorkerThreadJob &job)
{
    bool failed = false;
    try {
        // A controller whose communications are off loses its job unread.
        if (FServices.Controllers().IsCommsEnabled(job.FR3300ID)) {
            if (job.RunsOnItsLink()) {
                // The link's end of the job gives it back.
                HandOver(job);
                return;
            }
            PerformR3302(job);
        }
    } catch (const std::exception &e) {
        failed = true;
        LogFailure(e, job);
    }
    FJobs->JobDone(job, failed);
}

void TCvAlarmMgrWorkerThread::HandOver(const TCvAlarmMgrWorkerThreadJob &job)
{
    TCvR3300ConnectionMgr &pool = FServices.R3300Pool();
    const std::shared_ptr<TCvModBConnection> connection = pool.GetConnection(job.FR3300ID);
    std::unique_ptr<TAlarmLinkJob> request;
    try {
        request = std::make_unique<TAlarmLinkJob>(FServices, *connection, pool, job, FOutlet);
    } catch (...) {
        pool.Release(*connection);
        throw;
    }
    connection->Post(std::move(request));
}

void TCvAlarmMgrWorkerThread::PerformR3302(const TCvAlarmMgrWorkerThreadJob &job)
{
    if (job.FJobType != ALARM_JOB_R3302_EVENTS)
        return; // nothing queues any other type
    TR3302EventDetails alarms;
    TR3302Procedures::GetEvents(FServices, job.FR3300ID, alarms);
    // The cache copies the details as given; the alarm thread finds them by
    // their controller.
    for (int i = 0; i < alarms.Count(); ++i) {
        TR3302EventDetail &alarm = *alarms.GetItem(i);
        TItemUpdate bracket(alarm);
        alarm.SetR3302ID(job.FR3300ID);
    }
    FR3302Cache->AddAlarms(job.FR3300ID, alarms);
}

} // namespace server
