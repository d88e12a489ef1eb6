#include "server/actions/uCvActionGetEvents.h"

#include "KroShare/uIntegerList.h"
#include "model/events/uAlarmRegisterCaches.h"
#include "server/alarms/uCvAlarmMgr.h"
#include "server/alarms/uCvAlarmMgrFactories.h"
#include "server/controllers/tests/R3300ProceduresFixture.h"
#include "server/controllers/r3300/uCvR3300NotificationListener.h"
#include "server/controllers/r3300/uR3300Procedures.h"
#include "server/actions/uCvActionQueue.h"
#include "server/actions/uServerActions.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uLogCapture.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

// Made over the services, which must outlive it.
std::unique_ptr<TCvAction> NewAction(const TServerServices &services)
{
    RegisterServerActions();
    const TCvActionCreate create = TCvActionRegistry::Find("ACTION_GET_EVENTS");
    return create ? create(services) : nullptr;
}

TEST(ActionGetEventsData, ReadsTheControllerAndItsUrgency)
{
    const TServerServices services(ServerParameters());
    const struct {
        const char *Data;
        bool Accepted;
        int Priority;
    } cases[] = {
        {"42,-1", true, 10},
        {"42,0", true, 20},
        {"42,true", true, 10},
        {"", false, 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Data);
        const std::unique_ptr<TCvAction> action = NewAction(services);
        ASSERT_TRUE(action);
        EXPECT_EQ(action->AcceptDataPacket(c.Data), c.Accepted);
        EXPECT_EQ(action->GetPriority(), c.Priority);
    }
    EXPECT_THROW(NewAction(services)->AcceptDataPacket("42"), EActionParamDecode);
}

// An R3300 on the simulator and an R3302 in the registry.
class ActionGetEvents : public R3300ProceduresTest {
protected:
    ActionGetEvents()
    {
        RegisterServerActions();
        FR3302 = AddR3300("R3302", AddSocket("127.0.0.2", true, 2));
        FParameters.AutoClear.JobThreadSleep = 5;
        FParameters.AutoClear.Logging.store(true);
    }
    // The manager reads the test's parameters until it is closed.
    ~ActionGetEvents() override { FServices.CloseAlarms(); }

    // The running server's manager, its workers not started and no R3300
    // alarm thread to take the answers out of the caches.
    TCvAlarmMgr &Manager()
    {
        TCvAlarmMgrOptions options = AlarmMgrOptions(FParameters);
        options.Factories.R3300 = nullptr;
        FServices.ConfigureAlarms(std::move(options));
        return FServices.Alarms();
    }

    void Run(int r3300Id)
    {
        const std::unique_ptr<TCvAction> action = NewAction(FServices);
        ASSERT_TRUE(action->AcceptDataPacket(std::to_string(r3300Id) + ",-1"));
        EXPECT_TRUE(action->TryAction());
    }

    TServerParameters FParameters;
    int FR3302 = 0;
};

TEST_F(ActionGetEvents, QueuesTheAlarmReadOfTheControllersModel)
{
    const struct {
        const char *Name;
        int R3300ID;
        std::optional<TCvAlarmMgrWorkerThreadJob> Job;
    } cases[] = {
        {"R3300", FR3300, TCvAlarmMgrWorkerThreadJob{ALARM_JOB_R3300_STATUS, 0, FR3300, ALARM_JOB_PRIORITY_HIGH}},
        {"R3302", FR3302, TCvAlarmMgrWorkerThreadJob{ALARM_JOB_R3302_EVENTS, 0, FR3302, ALARM_JOB_PRIORITY_HIGH}},
        {"Unknown", 999, std::nullopt},
    };
    TCvAlarmMgrWorkerThreadJobs &jobs = Manager().Caches().Jobs;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TLogCapture log;
        Run(c.R3300ID);
        TCvAlarmMgrWorkerThreadJob job;
        ASSERT_EQ(jobs.GetNextJob(job), c.Job.has_value());
        EXPECT_EQ(jobs.Count(), 0);
        if (c.Job) {
            EXPECT_EQ(job.FJobType, c.Job->FJobType);
            EXPECT_EQ(job.FR3300ID, c.Job->FR3300ID);
            EXPECT_EQ(job.FAlarmType, c.Job->FAlarmType);
            EXPECT_EQ(job.FPriority, c.Job->FPriority);
        } else {
            EXPECT_EQ(TLogCapture::Containing("[TCvActionGetEvents]No controller to read the alarms of R3300ID=999")
                          .size(),
                      1u);
        }
    }
}

TEST_F(ActionGetEvents, WithoutAnAlarmManagerOnlyADebugLine)
{
    TLogCapture log;
    Run(FR3300);
    EXPECT_EQ(FServices.ExistingAlarms(), nullptr);
    const std::vector<TLogCapture::TLine> lines = TLogCapture::Containing("[TCvActionGetEvents]");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Message,
              "[TCvActionGetEvents]No alarm manager to read the alarms of R3300ID=" + std::to_string(FR3300));
    EXPECT_EQ(lines[0].Level, kltDebug);
}

// The controller notifies ahead of a reply; the listener queues the action,
// whose status job a worker reads into the status cache.
TEST_F(ActionGetEvents, ANotificationBringsTheStatusIntoTheCacheOnce)
{
    // A second try, so that the read that meets the notification succeeds
    // and the connection stays open.
    FServices.SetR3300PoolClass([](const TServerServices &services) {
        TCvR3300ConnectionMgrSettings settings;
        settings.Link.Retries = 2;
        settings.ConnectStartDelay = std::chrono::milliseconds(0);
        settings.ConnectPassInterval = std::chrono::milliseconds(10);
        settings.StatisticsInterval = std::chrono::hours(1);
        return std::make_unique<TCvR3300ConnectionMgr>(services, settings);
    });
    Identify(LaterHardware, CurrentSoftware);
    TCvAlarmMgr &manager = Manager();
    TCvAlarmMgrCaches &caches = manager.Caches();
    TCvActionQueue queue(FServices);
    TCvR3300NotificationListener listener(false);
    listener.SetCommonQueue(&queue);
    FSimulator.SetActiveAlarms(247, {5, 9});
    TLogCapture log;
    const auto notifyAheadOfARead = [&] {
        FSimulator.Script({.Function = 4, .Notify = std::vector<std::uint8_t>{0x00, 0x07}});
        TIntegerList indexes;
        TR3300Procedures::GetAlarmStatusIds(Services(), FR3300, indexes);
        EXPECT_EQ(indexes.GetCommaDelimited(), "5,9");
    };

    notifyAheadOfARead();
    ASSERT_TRUE(WaitFor([&] { return caches.Jobs.Count() == 1; }));
    EXPECT_TRUE(caches.Jobs.JobForMonitorExists(FR3300, 0));
    // Once more while the job waits: the job list drops the same work.
    notifyAheadOfARead();
    ASSERT_TRUE(TLogCapture::WaitFor("Duplicate Job ignored:" + std::to_string(FR3300) + ", JobType:0"));
    EXPECT_EQ(caches.Jobs.Count(), 1);

    manager.StartWorkerThreads(1);
    TAlarmStatusRegisters statuses;
    ASSERT_TRUE(WaitFor([&] { return caches.StatusRegisters.ExtractStatus(FR3300, statuses); }));
    ASSERT_EQ(statuses.Count(), 1);
    EXPECT_EQ(statuses.GetItem(0)->GetAlarmStatus(), "5,9");
    EXPECT_EQ(caches.Jobs.Count(), 0);
}

} // namespace
