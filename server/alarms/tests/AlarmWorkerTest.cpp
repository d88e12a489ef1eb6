#include "model/events/uAlarmRegisterCaches.h"
#include "model/events/uR3302EventDetailCache.h"
#include "model/sites/uConnectionInfo.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "server/alarms/uCvAlarmMgr.h"
#include "server/alarms/uCvAlarmMgrFactories.h"
#include "server/alarms/uCvAlarmMgrWorkerThread.h"
#include "server/alarms/uCvAlarmMgrWorkerThreadJobs.h"
#include "server/controllers/tests/R3300ProceduresFixture.h"
#include "server/controllers/tests/R3302ControllerFixture.h"
#include "server/controllers/r3302/uR3302ConnectionMgr.h"
#include "server/state/uCommStatMgr.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uR3302Simulator.h"
#include "testing/uLogCapture.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace model;
using namespace server;

namespace {

using namespace std::chrono_literals;

// The job list and the caches as the alarm manager owns them, and a worker
// over them, with the services of the fixture it is mixed into after the
// fixture's base, which must outlive it.
struct TWorkerRig {
    explicit TWorkerRig(const TServerServices &services) : FRigServices(services) {}

    // A worker that sleeps `sleep` after each turn, resumed.
    TCvAlarmMgrWorkerThread &StartWorker(std::chrono::milliseconds sleep = 5ms)
    {
        FWorker = std::make_unique<TCvAlarmMgrWorkerThread>(FRigServices, "AlarmWorker", sleep);
        FWorker->SetJobsList(FJobs);
        FWorker->SetStatusCache(FStatusCache);
        FWorker->SetDetailCache(FDetailCache);
        FWorker->SetR3302EventDetailsCache(FR3302Cache);
        FWorker->Resume();
        return *FWorker;
    }

    // True once every queued job has been taken and more than `turnsBefore`
    // turns have ended.
    bool Drained(int turnsBefore = 0)
    {
        return WaitFor([&] { return FJobs.Count() == 0 && FWorker->Turns() > turnsBefore; });
    }

    // Declared before the worker, which uses them until it is joined.
    const TServerServices &FRigServices;
    TCvAlarmMgrWorkerThreadJobs FJobs;
    TAlarmStatusRegisterCache FStatusCache;
    TAlarmDetailRegisterCache FDetailCache;
    TR3302EventDetailCache FR3302Cache;
    std::unique_ptr<TCvAlarmMgrWorkerThread> FWorker;
};

// The R3300 simulator's controller and a worker rig.
class AlarmWorker : public R3300ProceduresTest, public TWorkerRig {
protected:
    AlarmWorker() : TWorkerRig(FServices) { Identify(LaterHardware, CurrentSoftware); }
    ~AlarmWorker() override { FWorker.reset(); }
};

// The R3302 simulator's controller and a worker rig.
class R3302AlarmWorker : public R3302Controller, public TWorkerRig {
protected:
    R3302AlarmWorker() : R3302Controller("Alarm reads"), TWorkerRig(FServices) {}
    ~R3302AlarmWorker() override { FWorker.reset(); }
};

TEST_F(AlarmWorker, StatusAndDetailAnswersLandInTheirCaches)
{
    FSimulator.SetAlarmDetail(247, 40, {0x1E2D, 0x000E, 0x0B1E, 0x007D, 0x0307, 0x0205, 17, 18, 10500, 13800, 0, 0});
    FSimulator.SetActiveAlarms(247, {3, 7, 40});
    FJobs.AddJobByDetails(ALARM_JOB_R3300_STATUS, 0, FR3300, ALARM_JOB_PRIORITY_HIGH);
    FJobs.AddJobByDetails(ALARM_JOB_R3300_DETAILS, 40, FR3300, ALARM_JOB_PRIORITY_HIGH);
    StartWorker();
    ASSERT_TRUE(WaitFor([&] { return FDetailCache.Lock()->Count() == 1; }));

    TAlarmStatusRegisters statuses;
    ASSERT_TRUE(FStatusCache.ExtractStatus(FR3300, statuses));
    ASSERT_EQ(statuses.Count(), 1);
    EXPECT_EQ(statuses.GetItem(0)->GetAlarmStatus(), "3,7,40");
    EXPECT_EQ(statuses.GetItem(0)->GetMonitorType(), 1);

    TMonitorAlarmDetails details;
    ASSERT_TRUE(FDetailCache.ExtractDetails(FR3300, details));
    const TMonitorAlarmDetail &detail = *details.GetItem(0);
    EXPECT_EQ(detail.GetAlarmIndex(), 40);
    EXPECT_EQ(detail.GetAlarmStatus(), "A");
    EXPECT_EQ(detail.GetCategory(), 3);
    EXPECT_EQ(detail.GetUnitNumber(), 5);
    EXPECT_EQ(detail.GetMBNum1(), 17);
    EXPECT_EQ(detail.GetMaxLimit(), 13800);
}

// The running server's manager makes its workers over its own job list and
// caches.
TEST_F(AlarmWorker, TheManagersWorkersServeItsJobList)
{
    FSimulator.SetActiveAlarms(247, {5});
    TServerParameters parameters;
    parameters.AutoClear.JobThreadSleep = 5;
    TCvAlarmMgrOptions options = AlarmMgrOptions(parameters);
    // The R3300 alarm thread would take the answer from the cache first.
    options.Factories.R3300 = nullptr;
    FServices.ConfigureAlarms(std::move(options));
    TCvAlarmMgr &manager = FServices.Alarms();
    manager.StartWorkerThreads(2);
    TCvAlarmMgrCaches &caches = manager.Caches();
    caches.Jobs.AddJobByDetails(ALARM_JOB_R3300_STATUS, 0, FR3300, ALARM_JOB_PRIORITY_HIGH);
    TAlarmStatusRegisters statuses;
    EXPECT_TRUE(WaitFor([&] { return caches.StatusRegisters.ExtractStatus(FR3300, statuses); }));
    FServices.CloseAlarms();
    ASSERT_EQ(statuses.Count(), 1);
    EXPECT_EQ(statuses.GetItem(0)->GetAlarmStatus(), "5");
}

TEST_F(AlarmWorker, AClearJobWritesTheAlarmsBitAndIsTakenBeforeReadings)
{
    FJobs.AddJobByDetails(ALARM_JOB_R3300_STATUS, 0, FR3300, ALARM_JOB_PRIORITY_HIGH);
    FJobs.AddJobByDetails(ALARM_JOB_R3300_CLEAR, 5, FR3300, ALARM_JOB_PRIORITY_MEDUIM);
    StartWorker();
    ASSERT_TRUE(WaitFor([&] { return FStatusCache.Lock()->Count() == 1; }));
    const TFrames frames = Frames();
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[0], "247 16 6020 0010");
    EXPECT_EQ(frames[1], "247 4 6000 n6");
}

TEST_F(AlarmWorker, AFailedReadIsLoggedWithItsJobAndNotRetried)
{
    FSimulator.Script({.Function = 4, .Count = -1, .ExceptionCode = 2});
    FJobs.AddJobByDetails(ALARM_JOB_R3300_STATUS, 0, FR3300, ALARM_JOB_PRIORITY_HIGH);
    TLogCapture log;
    StartWorker();
    ASSERT_TRUE(TLogCapture::WaitFor("in TCvAlarmMgrWorkerThread.Execute."));
    ASSERT_TRUE(Drained(2));
    const std::vector<TLogCapture::TLine> lines = TLogCapture::Containing("in TCvAlarmMgrWorkerThread.Execute.");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Level, kltError);
    EXPECT_TRUE(lines[0].Message.starts_with("Exception: "));
    EXPECT_TRUE(lines[0].Message.ends_with(" in TCvAlarmMgrWorkerThread.Execute. [Worker]Monitor ID:" +
                                           std::to_string(FR3300) + ", Job Type:0, Alarm Type:0, Priority:2"))
        << lines[0].Message;
    EXPECT_EQ(FStatusCache.Lock()->Count(), 0);
}

TEST_F(AlarmWorker, JobsOfADisabledControllerAreDroppedUnread)
{
    Change<TConnectionInfo>(FLink, [](TConnectionInfo &info) { info.SetEnabled(false); });
    Announce("IMLEVENT_CIUPDATED", FLink);
    FSimulator.SetActiveAlarms(247, {3});
    FJobs.AddJobByDetails(ALARM_JOB_R3300_STATUS, 0, FR3300, ALARM_JOB_PRIORITY_HIGH);
    FJobs.AddJobByDetails(ALARM_JOB_R3300_DETAILS, 3, FR3300, ALARM_JOB_PRIORITY_HIGH);
    TCvAlarmMgrWorkerThread &worker = StartWorker(1h);
    ASSERT_TRUE(WaitFor([&] { return worker.Turns() >= 2; }));
    EXPECT_EQ(FJobs.Count(), 0);
    EXPECT_EQ(FStatusCache.Lock()->Count(), 0);
    EXPECT_EQ(FDetailCache.Lock()->Count(), 0);
    EXPECT_EQ(Frames(), TFrames{});
}

// The sleep only fills the time while nothing is queued: queued jobs follow
// each other, a job queued during the sleep ends it, and so does a stop.
TEST_F(AlarmWorker, QueuedJobsDoNotWaitForTheSleep)
{
    for (int index = 1; index <= 6; ++index)
        FJobs.AddJobByDetails(ALARM_JOB_R3300_DETAILS, index, FR3300, ALARM_JOB_PRIORITY_HIGH);
    TCvAlarmMgrWorkerThread &worker = StartWorker(1h);
    ASSERT_TRUE(WaitFor([&] { return FDetailCache.Lock()->Count() == 6; }, 5s));
    // Into the sleep of a turn that found nothing.
    ASSERT_TRUE(WaitFor([&] { return worker.Turns() >= 7; }));

    FJobs.AddJobByDetails(ALARM_JOB_R3300_STATUS, 0, FR3300, ALARM_JOB_PRIORITY_HIGH);
    EXPECT_TRUE(WaitFor([&] { return FStatusCache.Lock()->Count() == 1; }, 5s));

    const auto stopping = std::chrono::steady_clock::now();
    worker.Terminate();
    worker.WaitFor();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 2s);
}

// A controller that does not answer holds its own link and not the worker:
// the job queued behind its job is answered while its read still waits,
// and its job ends as a failure once its link has given up.
TEST_F(AlarmWorker, ASilentControllerHoldsItsLinkAndNotTheWorker)
{
    TR3300Simulator silent;
    silent.SetVersionInfo(247, LaterHardware, CurrentSoftware);
    const int link = Stored<TConnectionInfoSocket>([&](TConnectionInfoSocket &info) {
        info.SetHost("127.0.0.1");
        info.SetPort(silent.Port());
        info.SetEnabled(true);
        info.SetMonitorType(1);
        info.SetTimeOut(TimeOutMs);
    });
    Announce("IMLEVENT_CIUPDATED", link);
    const int slow = AddR3300("Silent", link, 247);
    Announce("IMLEVENT_R3300UPDATED", slow);
    {
        const TCvR3300ConnectionLease lease(Pool(), slow);
        ASSERT_TRUE(lease->WaitForActive(5000));
        lease->Capability(247);
    }
    // Each attempt waits out the read time-out, 3 s at least.
    silent.Script({.Count = -1, .Silence = true});
    FSimulator.SetActiveAlarms(247, {5});
    FJobs.AddJobByDetails(ALARM_JOB_R3300_STATUS, 0, slow, ALARM_JOB_PRIORITY_HIGH);
    FJobs.AddJobByDetails(ALARM_JOB_R3300_STATUS, 0, FR3300, ALARM_JOB_PRIORITY_HIGH);
    TLogCapture log;
    const auto start = std::chrono::steady_clock::now();
    StartWorker();

    TAlarmStatusRegisters statuses;
    ASSERT_TRUE(WaitFor([&] { return FStatusCache.ExtractStatus(FR3300, statuses); }, 10s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "the answer waited for the silent controller";
    EXPECT_EQ(statuses.GetItem(0)->GetAlarmStatus(), "5");
    EXPECT_TRUE(FJobs.JobForMonitorExists(slow, -2)) << "its read still runs";

    ASSERT_TRUE(WaitFor([&] { return !FJobs.JobForMonitorExists(slow, -2); }, 20s));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_EQ(FJobs.FailuresInARow(slow), 1);
    EXPECT_EQ(TLogCapture::Containing("[Worker]Monitor ID:" + std::to_string(slow) + ", Job Type:0").size(), 1u);
    EXPECT_FALSE(FStatusCache.ExtractStatus(slow, statuses));
}

TEST_F(AlarmWorker, WorkersShareTheListButNeverAJob)
{
    for (int index = 1; index <= 12; ++index)
        FJobs.AddJobByDetails(ALARM_JOB_R3300_DETAILS, index, FR3300, ALARM_JOB_PRIORITY_HIGH);
    StartWorker(1ms);
    std::vector<std::unique_ptr<TCvAlarmMgrWorkerThread>> others;
    for (int i = 0; i < 2; ++i) {
        others.push_back(std::make_unique<TCvAlarmMgrWorkerThread>(FServices, "AlarmWorker" + std::to_string(i), 1ms));
        others.back()->SetJobsList(FJobs);
        others.back()->SetDetailCache(FDetailCache);
        others.back()->Resume();
    }
    ASSERT_TRUE(WaitFor([&] { return FDetailCache.Lock()->Count() >= 12; }));
    for (const auto &other : others)
        other->WaitFor();
    FWorker->WaitFor();

    TMonitorAlarmDetails details;
    ASSERT_TRUE(FDetailCache.ExtractDetails(FR3300, details));
    std::vector<int> indexes;
    for (int i = 0; i < details.Count(); ++i)
        indexes.push_back(details.GetItem(i)->GetAlarmIndex());
    std::ranges::sort(indexes);
    EXPECT_EQ(indexes, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST_F(R3302AlarmWorker, AnAlarmReadLeavesAMarkerAndEachAlarmOfTheController)
{
    // An earlier answer of another controller stays as it is.
    FR3302Cache.AddAlarms(FR3302 + 1, TR3302EventDetails());
    FJobs.AddJobByDetails(ALARM_JOB_R3302_EVENTS, 0, FR3302, ALARM_JOB_PRIORITY_HIGH);
    StartWorker();
    ASSERT_TRUE(WaitFor([&] {
        const TR3302EventDetails &cached = FR3302Cache.LockList();
        const int count = cached.Count();
        FR3302Cache.UnlockList();
        return count == 4;
    }));
    EXPECT_EQ(FSimulator.Requests("GET", R3302SimPath::Alarms).size(), 1u);

    TR3302EventDetails details;
    ASSERT_TRUE(FR3302Cache.ExtractAlarms(FR3302, details));
    // Newest first: the two alarms, then the marker that opened the answer.
    ASSERT_EQ(details.Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(details.GetItem(i)->GetR3302ID(), FR3302) << i;
    EXPECT_NE(details.GetItem(0)->GetAlarmDefinitionId(), R3302EventDetailMarker);
    EXPECT_NE(details.GetItem(1)->GetAlarmDefinitionId(), R3302EventDetailMarker);
    EXPECT_EQ(details.GetItem(2)->GetAlarmDefinitionId(), R3302EventDetailMarker);
    EXPECT_EQ(details.GetItem(2)->GetR3302EventDetailID(), R3302EventDetailMarker);
}

} // namespace
