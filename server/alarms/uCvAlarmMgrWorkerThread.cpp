#include "server/alarms/uCvAlarmMgrWorkerThread.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroItemAccessPool.h"
#include "model/events/uAlarmRegisterCaches.h"
#include "model/events/uR3302EventDetailCache.h"
#include "server/alarms/uCvAlarmMgrWorkerThreadJobs.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/controllers/uR3300Procedures.h"
#include "server/controllers/uR3302Procedures.h"

#include <memory>
#include <optional>

namespace {

std::string JobText(const TCvAlarmMgrWorkerThreadJob &job)
{
    return "[Worker]Monitor ID:" + std::to_string(job.FR3300ID) + ", Job Type:" + std::to_string(job.FJobType) +
           ", Alarm Type:" + std::to_string(job.FAlarmType) + ", Priority:" + std::to_string(job.FPriority);
}

} // namespace

TCvAlarmMgrWorkerThread::TCvAlarmMgrWorkerThread(std::string name, std::chrono::milliseconds sleep)
    : FSleep(sleep), FThread(std::move(name), [this](TKroThread &) { Execute(); })
{
}

TCvAlarmMgrWorkerThread::~TCvAlarmMgrWorkerThread() = default;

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

void TCvAlarmMgrWorkerThread::Run(const TCvAlarmMgrWorkerThreadJob &job)
{
    bool failed = false;
    try {
        // A controller whose communications are off loses its job unread.
        if (TCvR3300Mgr::Singleton().IsCommsEnabled(job.FR3300ID))
            Perform(job);
    } catch (const std::exception &e) {
        failed = true;
        Log("Exception: " + std::string(e.what()) + " in TCvAlarmMgrWorkerThread.Execute. " + JobText(job), ltError);
    }
    FJobs->JobDone(job, failed);
}

void TCvAlarmMgrWorkerThread::Perform(const TCvAlarmMgrWorkerThreadJob &job)
{
    switch (job.FJobType) {
    case ALARM_JOB_R3300_STATUS: {
        TIntegerList indexes;
        TR3300Procedures::GetAlarmStatusIds(job.FR3300ID, indexes);
        auto cache = FStatusCache->Lock();
        TAlarmStatusRegister &status = *cache->Add();
        status.SetR3300ID(job.FR3300ID);
        status.SetAlarmStatus(indexes.GetCommaDelimited());
        status.SetMonitorType(1);
        status.EndUpdate();
        break;
    }
    case ALARM_JOB_R3300_DETAILS: {
        const std::unique_ptr<TMonitorAlarmDetail> detail = TMonitorAlarmDetail::Create();
        detail->EndUpdate();
        TR3300Procedures::GetAlarmDetailsById(job.FR3300ID, job.FAlarmType, *detail);
        auto cache = FDetailCache->Lock();
        TMonitorAlarmDetail &copy = *cache->Add();
        {
            TItemUpdate bracket(copy, false);
            copy.Assign(*detail);
        }
        break;
    }
    case ALARM_JOB_R3300_CLEAR:
        TR3300Procedures::ClearAlarmByIndex(job.FR3300ID, job.FAlarmType);
        break;
    case ALARM_JOB_R3302_EVENTS: {
        TR3302EventDetails alarms;
        TR3302Procedures::GetEvents(job.FR3300ID, alarms);
        // The cache copies the details as given; the alarm thread finds them
        // by their controller.
        for (int i = 0; i < alarms.Count(); ++i) {
            TR3302EventDetail &alarm = *alarms.GetItem(i);
            TItemUpdate bracket(alarm);
            alarm.SetR3302ID(job.FR3300ID);
        }
        FR3302Cache->AddAlarms(job.FR3300ID, alarms);
        break;
    }
    default:
        // Nothing queues any other type.
        break;
    }
}
