#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroThread.h"
#include "server/scheduler/tests/ScheduleTesting.h"
#include "server/scheduler/uCvScheduleItem.h"
#include "server/scheduler/uScheduler.h"
#include "testing/uFakeClock.h"
#include "testing/uLogCapture.h"
#include "testing/uTestGate.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace kroshare;
using namespace server;

using namespace std::chrono_literals;

namespace {

const TDateTime Start = EncodeDateTime(2024, 7, 1, 10, 0, 0, 0);

// A schedule that notes each run: when it began by the clock and by the
// steady clock, and on which thread; what else it does is the test's.
class TProbe final : public TCvScheduleItem {
public:
    struct TRun {
        long long Second = 0; // after Start, by the fake clock
        std::chrono::steady_clock::time_point Steady;
        std::string Thread;
    };

    explicit TProbe(std::string name = "TProbe", std::function<void()> work = {})
        : TCvScheduleItem(std::move(name)), FWork(std::move(work))
    {
    }
    ~TProbe() override { StopRuns(); }

    std::vector<TRun> Runs() const
    {
        const std::lock_guard guard(FLock);
        return FRuns;
    }
    std::vector<long long> Seconds() const
    {
        std::vector<long long> seconds;
        for (const TRun &run : Runs())
            seconds.push_back(run.Second);
        return seconds;
    }

protected:
    void DoExecute() override
    {
        {
            const std::lock_guard guard(FLock);
            FRuns.push_back({std::llround((Now() - Start) * 86400), std::chrono::steady_clock::now(), ThreadName()});
        }
        if (FWork)
            FWork();
    }

private:
    const std::function<void()> FWork;
    mutable std::mutex FLock;
    std::vector<TRun> FRuns; // guarded by FLock
};

class SchedulerTest : public ::testing::Test {
protected:
    static void Prepare(TCvScheduleItem &item, int seconds, bool inThread = true)
    {
        item.SetSeconds(seconds);
        item.SetExecuteInThread(inThread);
        item.SetEnabled(true);
    }

    TFakeClock FClock{Start};
    TTestScheduler FScheduler;
};

} // namespace

// The interval counts from the end of a run: 60 s, then a run of 20 s.
TEST_F(SchedulerTest, AThreadedScheduleRunsOneIntervalAfterItsLastRunEnded)
{
    TProbe probe("TProbe", [&] { FClock.Advance(20s); });
    Prepare(probe, 60);
    // The runs' own 20 s come on top of the clock's steps.
    PassTime(FClock, probe, 240s);
    EXPECT_EQ(probe.Seconds(), (std::vector<long long>{60, 140, 220, 300}));
}

// A failed run in its own thread is logged and counts as a run; one in the
// timer's thread is logged and repeated at the next tick.
TEST_F(SchedulerTest, AFailedRunIsLoggedAndRunsAgainAsItsThreadSays)
{
    const struct {
        bool InThread;
        bool Fails;
        std::vector<long long> Seconds;
        const char *Logged;
    } cases[] = {
        {true, false, {10, 20, 30}, nullptr},
        {true, true, {10, 20, 30}, "TCvScheduleBackGround:boom"},
        {false, false, {10, 20, 30}, nullptr},
        {false, true, {10, 11, 12, 13, 14}, "TProbe:boom"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.InThread ? "in its thread" : "in the timer's") + (c.Fails ? ", failing" : ""));
        TLogCapture log;
        FClock.Set(SystemFromUTCDateTime(TTimeZoneUtilities::LocalTimeToUTC(Start)));
        TProbe probe("TProbe", [&] {
            if (c.Fails)
                throw EConvertError("boom");
        });
        Prepare(probe, 10, c.InThread);
        PassTime(FClock, probe, std::chrono::seconds(c.Seconds.back()));
        EXPECT_EQ(probe.Seconds(), c.Seconds);
        const std::size_t failures = c.Fails ? c.Seconds.size() : 0;
        EXPECT_EQ(TLogCapture::Containing("boom").size(), failures);
        if (c.Logged) {
            ASSERT_FALSE(TLogCapture::Containing(c.Logged).empty());
            EXPECT_EQ(TLogCapture::Containing(c.Logged).front().Level, kltException);
        }
    }
}

TEST_F(SchedulerTest, OnlyAnEnabledScheduleRuns)
{
    TProbe probe;
    probe.SetSeconds(10);
    probe.SetExecuteInThread(true);
    PassTime(FClock, probe, 30s);
    EXPECT_TRUE(probe.Seconds().empty());
    // Enabled long after its interval: due at the next tick.
    probe.SetEnabled(true);
    PassTime(FClock, probe, 15s);
    probe.SetEnabled(false);
    PassTime(FClock, probe, 30s);
    EXPECT_EQ(probe.Seconds(), (std::vector<long long>{31, 41}));
}

TEST_F(SchedulerTest, AScheduleNeverRunsTwiceAtOnce)
{
    TTestGate gate;
    TProbe probe("TProbe", [&] { gate.Pass(); });
    Prepare(probe, 1);
    FClock.Advance(1s);
    TickScheduler();
    ASSERT_TRUE(gate.WaitUntilEntered());
    for (int tick = 0; tick < 5; ++tick) {
        FClock.Advance(10s);
        TickScheduler();
        EXPECT_TRUE(probe.Running());
    }
    gate.Open();
    ASSERT_TRUE(WaitFor([&] { return !probe.Running(); }));
    EXPECT_EQ(probe.Runs().size(), 1u);
    // Its end is the clock's time when the run ended.
    EXPECT_NEAR((probe.LastExecuted() - Start) * 86400, 51, 0.001);
}

// The stop of the primary services may free a schedule from any thread
// while it runs: freeing waits for the run and its end.
TEST_F(SchedulerTest, FreeingAScheduleWaitsForItsRunInProgress)
{
    TTestGate gate;
    auto probe = std::make_unique<TProbe>("TProbe", [&] { gate.Pass(); });
    Prepare(*probe, 1);
    FClock.Advance(1s);
    TickScheduler();
    ASSERT_TRUE(gate.WaitUntilEntered());

    std::atomic<bool> freed = false;
    std::thread stopper([&] {
        probe.reset();
        freed = true;
    });
    EXPECT_FALSE(WaitFor([&] { return freed.load(); }, 200ms));
    EXPECT_EQ(ScheduledItemNames(), std::vector<std::string>{"TProbe"});
    gate.Open();
    stopper.join();
    EXPECT_TRUE(freed);
    EXPECT_TRUE(ScheduledItemNames().empty());
}

TEST_F(SchedulerTest, TheSchedulerLooksAtItsSchedulesInTheOrderTheyWereMade)
{
    TProbe first("TFirst");
    auto second = std::make_unique<TProbe>("TSecond");
    TProbe third("TThird");
    EXPECT_EQ(ScheduledItemNames(), (std::vector<std::string>{"TFirst", "TSecond", "TThird"}));
    second.reset();
    EXPECT_EQ(ScheduledItemNames(), (std::vector<std::string>{"TFirst", "TThird"}));
}

TEST_F(SchedulerTest, AScheduleNeedsTheSchedulerAndOutlivesIt)
{
    TProbe probe;
    Prepare(probe, 1);
    StopScheduler();
    EXPECT_FALSE(SchedulerStarted());
    EXPECT_EQ(ErrorOf([] { TProbe late("TLate"); }), "EAssertionFailed: TLate: the scheduler is not started");
    PassTime(FClock, probe, 5s);
    EXPECT_TRUE(probe.Runs().empty());
    // A new scheduler knows only the schedules made under it.
    StartScheduler({1h});
    EXPECT_TRUE(ScheduledItemNames().empty());
    PassTime(FClock, probe, 5s);
    EXPECT_TRUE(probe.Runs().empty());
}

// The real timer, "TScheduler", ticks every 800 ms; a threaded run has a
// thread of its own, named with its number.
TEST(SchedulerTimerTest, TheTimerTicksEvery800Milliseconds)
{
    TTestScheduler scheduler{TSchedulerOptions{}};
    TProbe inTimer("TInTimer");
    TProbe inThread("TInThread");
    for (TProbe *probe : {&inTimer, &inThread}) {
        probe->SetSeconds(0);
        probe->SetExecuteInThread(probe == &inThread);
        probe->SetEnabled(true);
    }
    ASSERT_TRUE(WaitFor([&] { return inTimer.Runs().size() >= 3 && inThread.Runs().size() >= 2; }));
    inTimer.SetEnabled(false);
    inThread.SetEnabled(false);

    const std::vector<TProbe::TRun> runs = inTimer.Runs();
    for (std::size_t i = 1; i < runs.size(); ++i)
        EXPECT_GE(runs[i].Steady - runs[i - 1].Steady, 750ms);
    EXPECT_EQ(runs.front().Thread, "TScheduler");
    const std::string thread = inThread.Runs().front().Thread;
    EXPECT_TRUE(thread.starts_with("TCvScheduleBackGround-")) << thread;
    EXPECT_GT(std::atoi(thread.c_str() + std::string("TCvScheduleBackGround-").size()), 0) << thread;
}
