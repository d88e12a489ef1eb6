#include "server/scheduler/tests/ScheduleTesting.h"
#include "server/scheduler/uCvScheduleActions.h"
#include "testing/uFakeClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace server;

using namespace std::chrono_literals;

namespace {

class ScheduleActionsTest : public ::testing::Test {
protected:
    TFakeClock FClock{EncodeDateTime(2024, 7, 1, 10, 0, 0, 0)};
    TTestScheduler FScheduler;
    TQueuedActions FQueued;
};

} // namespace

TEST_F(ScheduleActionsTest, EachRunQueuesItsActionWithoutDuplicates)
{
    using TMake = std::function<std::unique_ptr<TCvScheduleItem>(TScheduleActionQueue)>;
    const struct {
        TMake Make;
        const char *ClassName;
        const char *Queued;
    } cases[] = {
        {[](auto q) { return std::make_unique<TCvScheduleGetEvents>(q); }, "TCvScheduleGetEvents",
         "ACTION_CHECK_MAIL_SERVER:CheckMailServerError"},
        {[](auto q) { return std::make_unique<TCvScheduleDiskSpace>(q); }, "TCvScheduleDiskSpace",
         "ACTION_DISK_SPACE:0,-1"},
        {[](auto q) { return std::make_unique<TCvScheduleLogClean>(172800, "*.log", q); }, "TCvScheduleLogClean",
         "ACTION_LOG_CLEAN:172800,*.log"},
        {[](auto q) { return std::make_unique<TCvScheduleTransactionCount>(q); }, "TCvScheduleTransactionCount",
         "ACTION_TRANSACTION_COUNT:0,-1"},
        {[](auto q) { return std::make_unique<TCvScheduleCheckLimits>(q); }, "TCvScheduleCheckLimits",
         "ACTION_CHECK_LIMITS:0,-1"},
        {[](auto q) { return std::make_unique<TCvScheduleCheckConnections>(q); }, "TCvScheduleCheckConnections",
         "ACTION_CHECK_CONNECTIONS:-2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ClassName);
        FQueued.Clear();
        std::unique_ptr<TCvScheduleItem> schedule = c.Make(FQueued.Queue());
        EXPECT_EQ(schedule->ClassName(), c.ClassName);
        schedule->SetSeconds(60);
        schedule->SetExecuteInThread(true);
        schedule->SetEnabled(true);
        PassTime(FClock, *schedule, 150s, 10s);
        EXPECT_EQ(FQueued.Texts(), (std::vector<std::string>{c.Queued, c.Queued}));
        for (const TQueuedActions::TAction &action : FQueued.Actions())
            EXPECT_FALSE(action.AllowDuplicates);
    }
}

// Every hour, but queued only at the first run and then at the first run
// more than 12 whole hours after.
TEST_F(ScheduleActionsTest, TheHeartbeatIsQueuedAtTheFirstHourlyRunAndThenEvery13Hours)
{
    TCvScheduleHeartbeat heartbeat(FQueued.Queue());
    heartbeat.SetSeconds(3600);
    heartbeat.SetExecuteInThread(true);
    heartbeat.SetEnabled(true);
    PassTime(FClock, heartbeat, 30h, 60s);
    EXPECT_EQ(FQueued.Times(), (std::vector<std::string>{"01 11:00:00", "02 00:00:00", "02 13:00:00"}));
    EXPECT_EQ(FQueued.Texts(), std::vector<std::string>(3, "ACTION_HEARTBEAT:0,-1"));
    EXPECT_FALSE(FQueued.Actions().front().AllowDuplicates);
}
