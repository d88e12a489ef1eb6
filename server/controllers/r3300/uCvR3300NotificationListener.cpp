#include "server/controllers/r3300/uCvR3300NotificationListener.h"

#include "KroShare/uKroLog.h"
#include "KroShare/uKroUtils.h"
#include "server/actions/uCvActionParams.h"
#include "server/actions/uCvActionQueue.h"

namespace server {

TCvR3300NotificationListener::TCvR3300NotificationListener(bool disableMonitorNotification)
    : FDisableMonitorNotification(disableMonitorNotification)
{
    FMessageHandler.SetOnMessage(
        [this](TCVLocalMessage &, const std::string &, const std::string &data) { MessageCallback(data); });
    FMessageHandler.Messages().Add("IMLEVENT_R3300NOTIFIED");
}

void TCvR3300NotificationListener::SetCommonQueue(TCvActionQueue *queue)
{
    std::lock_guard guard(FQueueLock);
    FCommonQueue = queue;
}

void TCvR3300NotificationListener::MessageCallback(const std::string &data)
{
    if (data.empty())
        return;
    const int r3300Id = StrToIntDef(data, -1);
    if (r3300Id <= 0) {
        KroLog("Invalid R3300 ID notified", kltError);
        return;
    }
    std::lock_guard guard(FQueueLock);
    if (!FCommonQueue) {
        KroLog("Common Queue not Assigned", kltError);
        return;
    }
    FCommonQueue->AddActionToQueue("ACTION_GET_EVENTS", false, EncodeActnGetEventsParams(r3300Id, true));
    // The action reads the controller and the flag to write, as the engine
    // queues it: "<id>,0" switches the notifications off.
    if (FDisableMonitorNotification)
        FCommonQueue->AddActionToQueue("ACTION_DISABLE_MONITOR_NOTIFICATION", false,
                                       EncodeActnGetEventsParams(r3300Id, false));
}

} // namespace server
