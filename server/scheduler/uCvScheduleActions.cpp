#include "server/scheduler/uCvScheduleActions.h"

#include "KroShare/uKroClock.h"
#include "server/actions/uCvActionParams.h"

#include <cmath>

namespace server {

namespace {

// "0,-1": no controller, urgent.
std::string Urgent()
{
    return EncodeActnGetEventsParams(0, true);
}

} // namespace

TCvScheduleQueueAction::TCvScheduleQueueAction(std::string className, std::string identifier, std::string data,
                                               TScheduleActionQueue queue)
    : TCvScheduleItem(std::move(className)), FIdentifier(std::move(identifier)), FData(std::move(data)),
      FQueue(std::move(queue))
{
}

void TCvScheduleQueueAction::DoExecute()
{
    FQueue(FIdentifier, false, FData);
}

TCvScheduleGetEvents::TCvScheduleGetEvents(TScheduleActionQueue queue)
    : TCvScheduleQueueAction("TCvScheduleGetEvents", "ACTION_CHECK_MAIL_SERVER", "CheckMailServerError",
                             std::move(queue))
{
}

TCvScheduleGetEvents::~TCvScheduleGetEvents()
{
    StopRuns();
}

TCvScheduleDiskSpace::TCvScheduleDiskSpace(TScheduleActionQueue queue)
    : TCvScheduleQueueAction("TCvScheduleDiskSpace", "ACTION_DISK_SPACE", Urgent(), std::move(queue))
{
}

TCvScheduleDiskSpace::~TCvScheduleDiskSpace()
{
    StopRuns();
}

TCvScheduleLogClean::TCvScheduleLogClean(int age, const std::string &mask, TScheduleActionQueue queue)
    : TCvScheduleQueueAction("TCvScheduleLogClean", "ACTION_LOG_CLEAN", EncodeActnLogCleanParams(age, mask),
                             std::move(queue))
{
}

TCvScheduleLogClean::~TCvScheduleLogClean()
{
    StopRuns();
}

TCvScheduleTransactionCount::TCvScheduleTransactionCount(TScheduleActionQueue queue)
    : TCvScheduleQueueAction("TCvScheduleTransactionCount", "ACTION_TRANSACTION_COUNT", Urgent(), std::move(queue))
{
}

TCvScheduleTransactionCount::~TCvScheduleTransactionCount()
{
    StopRuns();
}

TCvScheduleCheckLimits::TCvScheduleCheckLimits(TScheduleActionQueue queue)
    : TCvScheduleQueueAction("TCvScheduleCheckLimits", "ACTION_CHECK_LIMITS", Urgent(), std::move(queue))
{
}

TCvScheduleCheckLimits::~TCvScheduleCheckLimits()
{
    StopRuns();
}

TCvScheduleCheckConnections::TCvScheduleCheckConnections(TScheduleActionQueue queue)
    : TCvScheduleQueueAction("TCvScheduleCheckConnections", "ACTION_CHECK_CONNECTIONS", "-2", std::move(queue))
{
}

TCvScheduleCheckConnections::~TCvScheduleCheckConnections()
{
    StopRuns();
}

TCvScheduleHeartbeat::TCvScheduleHeartbeat(TScheduleActionQueue queue)
    : TCvScheduleItem("TCvScheduleHeartbeat"), FQueue(std::move(queue))
{
}

TCvScheduleHeartbeat::~TCvScheduleHeartbeat()
{
    StopRuns();
}

void TCvScheduleHeartbeat::DoExecute()
{
    const TDateTime now = Now();
    const long long wholeHours = std::llround(std::fabs(now - FLastRun) * MSecsPerDay) / 3600000;
    if (wholeHours <= 12)
        return;
    FLastRun = now;
    FQueue("ACTION_HEARTBEAT", false, Urgent());
}

} // namespace server
