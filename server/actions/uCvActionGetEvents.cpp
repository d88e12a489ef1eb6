/*
 * Turns a controller's alarm notice into one high-priority job for the alarm manager; the monitor
 * type in the controller registry decides which kind, and nothing is read from the controller
 * here.
 */
#include "server/actions/uCvActionGetEvents.h"

#include "KroShare/uCvVeltoLog.h"
#include "server/alarms/uCvAlarmMgr.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/settings/uServerServices.h"

namespace server {

namespace {

constexpr int R3300Model = 1;
constexpr int R3302Model = 2;

} // namespace

void TCvActionGetEvents::DoTryAction()
{
    const int r3300Id = R3300ID();
    const std::string controller = "R3300ID=" + std::to_string(r3300Id);
    // Null when there is no manager yet; the request is then logged and dropped.
    TCvAlarmMgr *manager = FServices.ExistingAlarms();
    if (!manager) {
        Log("[TCvActionGetEvents]No alarm manager to read the alarms of " + controller, ltDebug);
        return;
    }
    switch (FServices.Controllers().GetMonitorType(r3300Id)) {
    case R3300Model:
        manager->Caches().Jobs.AddJobByDetails(ALARM_JOB_R3300_STATUS, 0, r3300Id, ALARM_JOB_PRIORITY_HIGH);
        break;
    case R3302Model:
        manager->Caches().Jobs.AddJobByDetails(ALARM_JOB_R3302_EVENTS, 0, r3300Id, ALARM_JOB_PRIORITY_HIGH);
        break;
    // A type other than 1 or 2 adds no job.
    default:
        Log("[TCvActionGetEvents]No controller to read the alarms of " + controller, ltDebug);
        break;
    }
}

} // namespace server
