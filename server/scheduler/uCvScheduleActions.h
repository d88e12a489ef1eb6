#pragma once

#include "server/scheduler/uCvScheduleItem.h"
#include "server/settings/uServerNamespace.h"

#include <string>

namespace server {

// The schedules whose run puts one action into the action queue, never a
// second copy beside one still waiting. The heavy work is the action's, on
// the queue's thread.
//
// Thread-safe like every schedule. Each hands its actions to `queue`, which
// must outlive the schedule.

// A schedule that queues the same action with the same data at each run.
class TCvScheduleQueueAction : public TCvScheduleItem {
protected:
    TCvScheduleQueueAction(std::string className, std::string identifier, std::string data,
                           TScheduleActionQueue queue);

    void DoExecute() override;

private:
    // Constant after construction.
    const std::string FIdentifier;
    const std::string FData;
    const TScheduleActionQueue FQueue;
};

// "ACTION_CHECK_MAIL_SERVER": the e-mail dispatcher's failure files.
class TCvScheduleGetEvents final : public TCvScheduleQueueAction {
public:
    explicit TCvScheduleGetEvents(TScheduleActionQueue queue = CommonActionQueue());
    ~TCvScheduleGetEvents() override;
};

// "ACTION_DISK_SPACE", urgent.
class TCvScheduleDiskSpace final : public TCvScheduleQueueAction {
public:
    explicit TCvScheduleDiskSpace(TScheduleActionQueue queue = CommonActionQueue());
    ~TCvScheduleDiskSpace() override;
};

// "ACTION_LOG_CLEAN": log files matching the mask that are older than `age`
// seconds.
class TCvScheduleLogClean final : public TCvScheduleQueueAction {
public:
    TCvScheduleLogClean(int age, const std::string &mask, TScheduleActionQueue queue = CommonActionQueue());
    ~TCvScheduleLogClean() override;
};

// "ACTION_TRANSACTION_COUNT", urgent.
class TCvScheduleTransactionCount final : public TCvScheduleQueueAction {
public:
    explicit TCvScheduleTransactionCount(TScheduleActionQueue queue = CommonActionQueue());
    ~TCvScheduleTransactionCount() override;
};

// "ACTION_CHECK_LIMITS", urgent.
class TCvScheduleCheckLimits final : public TCvScheduleQueueAction {
public:
    explicit TCvScheduleCheckLimits(TScheduleActionQueue queue = CommonActionQueue());
    ~TCvScheduleCheckLimits() override;
};

// "ACTION_CHECK_CONNECTIONS" of every controller.
class TCvScheduleCheckConnections final : public TCvScheduleQueueAction {
public:
    explicit TCvScheduleCheckConnections(TScheduleActionQueue queue = CommonActionQueue());
    ~TCvScheduleCheckConnections() override;
};

// "ACTION_HEARTBEAT", urgent, at the first run and then at the first run
// more than 12 whole hours after the last one it queued.
class TCvScheduleHeartbeat final : public TCvScheduleItem {
public:
    explicit TCvScheduleHeartbeat(TScheduleActionQueue queue = CommonActionQueue());
    ~TCvScheduleHeartbeat() override;

protected:
    void DoExecute() override;

private:
    // Constant after construction.
    const TScheduleActionQueue FQueue;
    // Only the runs use it, one at a time; long ago at creation.
    TDateTime FLastRun;
};

} // namespace server
