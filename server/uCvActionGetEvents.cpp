/*
 * Turns a request for a controller's alarms into one high-priority job on the alarm manager's
 * list, chosen by the controller's model. AcceptDataPacket stores the id that DoTryAction later
 * uses; the reading itself is left to the job.
 */
#include "server/uCvActionGetEvents.h"

#include "KroShare/uCvVeltoLog.h"
#include "server/alarms/uCvAlarmMgr.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/uCvActionParams.h"

namespace {

constexpr int R3300Model = 1;
constexpr int R3302Model = 2;

} // namespace

bool TCvActionGetEvents::AcceptDataPacket(const std::string &data)
{
    if (data.empty())
        return false;
    const TActnGetEventsParams params = DecodeActnGetEventsParams(data);
    FR3300ID = params.ID;
    FPriority = params.Flag ? 10 : 20;
    return true;
}

void TCvActionGetEvents::DoTryAction()
{
    const std::string controller = "R3300ID=" + std::to_string(FR3300ID);
    // Existing may answer null, which ends the action with a debug line and no error.
    TCvAlarmMgr *manager = TCvAlarmMgr::Existing();
    if (!manager) {
        Log("[TCvActionGetEvents]No alarm manager to read the alarms of " + controller, ltDebug);
        return;
    }
    // A model other than these two adds no job and is only logged.
    switch (TCvR3300Mgr::Singleton().GetMonitorType(FR3300ID)) {
    case R3300Model:
        manager->Caches().Jobs.AddJobByDetails(ALARM_JOB_R3300_STATUS, 0, FR3300ID, ALARM_JOB_PRIORITY_HIGH);
        break;
    case R3302Model:
        manager->Caches().Jobs.AddJobByDetails(ALARM_JOB_R3302_EVENTS, 0, FR3300ID, ALARM_JOB_PRIORITY_HIGH);
        break;
    default:
        Log("[TCvActionGetEvents]No controller to read the alarms of " + controller, ltDebug);
        break;
    }
}
