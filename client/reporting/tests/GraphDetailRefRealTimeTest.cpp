#include "client/reporting/uGraphDetailRef.h"

#include "client/foundation/uClientMonitorQueue.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uNotifier.h"
#include "protocol/uCvServerModule.h"
#include "client/testkit/LoggedInClient.h"
#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "model/rules/uR3300MeasCodeConv.h"
#include "server/calls/tests/R3300HandlerFixture.h"
#include "server/engine/uAltOODB.h"
#include "testing/uFakeClock.h"
#include "server/engine/tests/StoredDeviceInput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace model;
using namespace protocol;
using namespace server;

namespace {

using namespace std::chrono_literals;

constexpr int Slave = TR3300HandlerWorld::R3300Slave;
constexpr int StringVoltage = 3;
using TInput = TR3300Simulator::TMemoryInput;

// The daemon with the voltage input of string 1 stored and a recharge
// memory of that string in the simulated R3300. Each test logs in on a fake
// clock, which drives the soft timers, and makes its own queue.
class GraphDetailRefRealTime : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite() { R3300HandlerCalls::SetUpTestSuite({}, Store); }

    static void SetMemory(const std::vector<std::optional<double>> &samples)
    {
        World().R3300Simulator().SetChargeMemory(
            Slave, 1, {.Start = "2025-03-04 05:06:07", .Inputs = {TInput{MT_StringVoltage, 1, samples}}});
    }

    // A trace of the recharge memory as the event view fills it.
    TGraphDetailRef &Trace(TGraphDetailRefs &list)
    {
        TGraphDetailRef &trace = *list.Add();
        trace.SetR3300ID(World().R3300());
        const std::unique_ptr<TDeviceInput> input = DeviceInputRecord(
                World().R3300(), StringVoltage, 1, 0, 2, [](TDeviceInput &held) { held.SetDeviceInputID(FInputID); });
        trace.SetDeviceInput(input.get());
        std::unique_ptr<TDeviceInputDataHeader> header = TDeviceInputDataHeader::Create();
        header->SetMode(HeaderModeChargeFull);
        header->EndUpdate();
        trace.SetDataHeader(*header);
        trace.SetJobQueue(&Queue);
        return trace;
    }

    // The readings the server reads from the memory now, on the main
    // connection, as the trace's refresh should hold them.
    static std::vector<float> MemoryNow(const TGraphDetailRef &trace)
    {
        TDeviceInputDataDetails details;
        TCvServerModule::GetDeviceInputRTData(*trace.DeviceInput(), trace.DataHeader(), details, *GetRPCClient());
        return Values(details);
    }
    static std::vector<float> Values(const TDeviceInputDataDetails &details)
    {
        std::vector<float> values;
        for (const TDeviceInputDataDetail *detail : details.Records())
            values.push_back(detail->GetValue());
        return values;
    }

    // Moves the fake clock on by steps, running the soft timers after each
    // and the window thread's events while the clock stands, until done()
    // holds or `span` has passed on the clock; whether done() held.
    bool StepUntil(const std::function<bool()> &done, std::chrono::milliseconds span)
    {
        const auto until = Clock.Current() + span;
        while (!done()) {
            if (Clock.Current() >= until)
                return false;
            Clock.Advance(Step);
            processtimers();
            const auto settle = std::chrono::steady_clock::now() + 40ms;
            while (std::chrono::steady_clock::now() < settle && !done())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }
    static constexpr std::chrono::milliseconds Step{250};

    // Runs the window thread until the fake clock has moved on by `span`.
    void RunFor(std::chrono::milliseconds span)
    {
        const auto until = Clock.Current() + span;
        Client.RunUntil([&] { return Clock.Current() >= until; }, 30s);
    }

    void SetUp() override
    {
        SetMemory({52.0, 53.0, 53.5});
        Queue.SetR3300ID(World().R3300());
        Queue.SetOnException([this](TJob &, const std::exception &e) { Failures.push_back(e.what()); });
        // The worker takes each request as it is pushed: when it starts is
        // when the request left, to a window pass.
        Queue.SetJobStart([this] { Requests.push_back(Clock.Current()); });
        // Also when the result is freed undelivered.
        Queue.SetJobComplete([this] { ++Completed; });
    }

    TFakeClock Clock{std::chrono::system_clock::now()};
    TLoggedInClient Client{World(), World().Admin(), &Clock};
    TClientMonitorQueue Queue;
    std::vector<std::chrono::system_clock::time_point> Requests;
    std::vector<std::string> Failures;
    int Completed = 0;

private:
    static void Store(TR3300HandlerWorld &world)
    {
        FInputID = StoredDeviceInput(world.R3300(), StringVoltage, 1, 0, 2,
                                     [](TDeviceInput &input) { input.SetDeviceName("String 1"); });
    }

    static inline int FInputID = 0;
};

// Counts the notices about one list.
struct TNoticeCount {
    explicit TNoticeCount(TGraphDetailRefs &list) : List(list)
    {
        TNotifier::AddListener(&List, this, TNotificationEvent::Of<&TNoticeCount::Heard>(this));
    }
    ~TNoticeCount() { TNotifier::RemListener(&List, this, TNotificationEvent::Of<&TNoticeCount::Heard>(this)); }
    void Heard(TObject *, const std::string &, TItem *) { ++Count; }

    TGraphDetailRefs &List;
    int Count = 0;
};

} // namespace

// Start asks at once; each next request leaves 5 s after the result before
// it, and each result replaces the readings with the memory as it is now.
TEST_F(GraphDetailRefRealTime, ARequestLeavesFiveSecondsAfterEachResultAndReplacesTheReadings)
{
    TGraphDetailRefs list;
    TGraphDetailRef &trace = Trace(list);
    const TNoticeCount notices(list);
    EXPECT_TRUE(list.HasRealtimePlots());
    EXPECT_TRUE(trace.CanAutoUpdate());

    trace.Start();
    ASSERT_TRUE(Client.RunUntil([&] { return notices.Count == 1 || !Failures.empty(); }, TR3300HandlerWorld::Limit));
    ASSERT_TRUE(Failures.empty()) << Failures.front();
    const auto firstResult = Clock.Current();
    ASSERT_EQ(Requests.size(), 1U);
    const std::vector<float> before = MemoryNow(trace);
    ASSERT_GE(before.size(), 3U);
    EXPECT_EQ(Values(trace.DataDetails()), before);
    EXPECT_NEAR(before.front(), 52.0F, 1e-3);
    EXPECT_TRUE(trace.DataChanged());

    SetMemory({52.0, 53.0, 53.5, 54.0, 54.5});
    ASSERT_TRUE(StepUntil([&] { return Requests.size() == 2 || !Failures.empty(); }, 20s));
    ASSERT_TRUE(Failures.empty()) << Failures.front();
    EXPECT_GE(Requests[1] - firstResult, 5000ms);
    EXPECT_LT(Requests[1] - firstResult, 5000ms + 2 * Step) << "the first timer pass past 5 s";
    ASSERT_TRUE(Client.RunUntil([&] { return notices.Count == 2 || !Failures.empty(); }, TR3300HandlerWorld::Limit));
    ASSERT_TRUE(Failures.empty()) << Failures.front();
    const std::vector<float> grown = MemoryNow(trace);
    ASSERT_GE(grown.size(), 5U);
    EXPECT_NE(grown, before) << "the server reads the memory as it is now";
    EXPECT_NEAR(grown[4], 54.5F, 0.05);
    EXPECT_EQ(Values(trace.DataDetails()), grown) << "replaced by the grown memory, not added to";
}

// Stop while a request is under way: its readings still arrive and tell
// the list, but no request follows.
TEST_F(GraphDetailRefRealTime, StopDuringARequestLetsItsResultInAndNoRequestFollows)
{
    TGraphDetailRefs list;
    TGraphDetailRef &trace = Trace(list);
    const TNoticeCount notices(list);
    Queue.SetJobStart([&] {
        Requests.push_back(Clock.Current());
        trace.Stop();
    });
    trace.Start();
    ASSERT_TRUE(Client.RunUntil([&] { return notices.Count == 1 || !Failures.empty(); }, TR3300HandlerWorld::Limit));
    ASSERT_TRUE(Failures.empty()) << Failures.front();
    EXPECT_EQ(Values(trace.DataDetails()), MemoryNow(trace));
    EXPECT_FALSE(trace.AutoUpdate());
    RunFor(15s);
    EXPECT_EQ(Requests.size(), 1U);
    EXPECT_EQ(notices.Count, 1);

    // Start again resumes the cycle.
    Queue.SetJobStart([&] { Requests.push_back(Clock.Current()); });
    list.StartDataCollectors();
    ASSERT_TRUE(Client.RunUntil([&] { return notices.Count == 2 || !Failures.empty(); }, TR3300HandlerWorld::Limit));
    EXPECT_EQ(Requests.size(), 2U);
    list.StopDataCollectors();
    RunFor(15s);
    EXPECT_LE(Requests.size(), 3U) << "at most the one under way at the stop";
    EXPECT_FALSE(trace.AutoUpdate());
}

// A trace without its input asks nothing; one that left its queue, or went,
// hears nothing more of a request under way.
TEST_F(GraphDetailRefRealTime, NoRequestWithoutAnInputAndNoResultAfterLeavingTheQueue)
{
    TGraphDetailRefs list;
    TGraphDetailRef &cleared = Trace(list);
    cleared.SetDeviceInput(nullptr);
    cleared.Start();
    RunFor(2s);
    EXPECT_TRUE(Requests.empty());
    EXPECT_TRUE(cleared.AutoUpdate());
    cleared.Stop();

    const TNoticeCount notices(list);
    TGraphDetailRef &leaving = Trace(list);
    Queue.SetJobStart([&] {
        Requests.push_back(Clock.Current());
        leaving.SetJobQueue(nullptr);
    });
    leaving.Start();
    ASSERT_TRUE(Client.RunUntil([&] { return Completed == 1 || !Failures.empty(); }, TR3300HandlerWorld::Limit));
    RunFor(10s);
    EXPECT_EQ(notices.Count, 0) << "the result is freed undelivered";
    EXPECT_EQ(leaving.DataDetails().Count(), 0);
    EXPECT_FALSE(leaving.CanAutoUpdate());
    EXPECT_EQ(Requests.size(), 1U);
    EXPECT_TRUE(Failures.empty());
}

// Moving a trace to another queue leaves the first: a result of a request
// under way on it, arriving after the trace has gone, reaches nothing.
TEST_F(GraphDetailRefRealTime, AResultOfTheQueueLeftBehindNeverReachesAFreedTrace)
{
    TClientMonitorQueue other;
    bool taken = false;
    {
        TGraphDetailRefs list;
        TGraphDetailRef &trace = Trace(list);
        Queue.SetJobStart([&] {
            Requests.push_back(Clock.Current());
            trace.SetJobQueue(&other);
            list.Remove(&trace);
            taken = true;
        });
        trace.Start();
        ASSERT_TRUE(Client.RunUntil([&] { return taken; }, TR3300HandlerWorld::Limit));
    }
    ASSERT_TRUE(Client.RunUntil([&] { return Completed == 1 || !Failures.empty(); }, TR3300HandlerWorld::Limit));
    RunFor(10s);
    EXPECT_EQ(Requests.size(), 1U);
    EXPECT_TRUE(Failures.empty());
}
