#include "client/foundation/uDataCollectorForm.h"

#include "client/foundation/uClientMonitorQueue.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/testkit/CallSideLogin.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "testing/uFakeClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

// A status sub-form that counts its refreshes.
class TCountingStatus : public TDataCollectorForm {
public:
    using TDataCollectorForm::TDataCollectorForm;
    void ClearData() override { ++Cleared; }
    int Refreshes = 0;
    int Cleared = 0;

protected:
    void TimerTimer(TVCTimer &sender) override
    {
        ++Refreshes;
        TDataCollectorForm::TimerTimer(sender);
    }
};

} // namespace

// The main connection logged in as Admin on the test's thread, the window
// thread, and a view's queue on a clone of it; the soft timers on a fake
// clock.
class DataCollectorForm : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite()
    {
        R3300HandlerCalls::SetUpTestSuite();
        ConnectMainRPCClient(CallSideOptions(World(), World().Admin()));
    }
    static void TearDownTestSuite()
    {
        DisconnectRPC();
        R3300HandlerCalls::TearDownTestSuite();
    }

    // Moves the clock on and runs the soft timers once.
    void Pass(std::chrono::milliseconds by)
    {
        Clock.Advance(by);
        processtimers();
    }

    TFakeClock Clock{std::chrono::system_clock::time_point{} + 1000h};
    TClientMonitorQueue Queue;
};

TEST_F(DataCollectorForm, RefreshesEveryFiveSecondsOnlyBetweenStartAndStop)
{
    TCountingStatus form(nullptr, Queue);
    form.SetR3300ID(World().R3300());
    EXPECT_EQ(form.R3300ID(), World().R3300());
    EXPECT_FALSE(form.DataReady());
    EXPECT_FALSE(form.Timer().Enabled());
    EXPECT_EQ(form.Timer().Interval(), 5000u);

    // Created and shown, not started: no refresh.
    form.show();
    Pass(5000ms);
    Pass(10000ms);
    EXPECT_EQ(form.Refreshes, 0);

    form.Start();
    Pass(4999ms);
    EXPECT_EQ(form.Refreshes, 0);
    Pass(1ms);
    EXPECT_EQ(form.Refreshes, 1);
    Pass(5000ms);
    EXPECT_EQ(form.Refreshes, 2);
    EXPECT_TRUE(form.Timer().Enabled());

    form.Stop();
    EXPECT_FALSE(form.Timer().Enabled());
    Pass(5000ms);
    Pass(20000ms);
    EXPECT_EQ(form.Refreshes, 2);

    // Hiding does not stop a started form; starting again counts afresh.
    form.Start();
    form.hide();
    Pass(5000ms);
    EXPECT_EQ(form.Refreshes, 3);
    form.Stop();
    EXPECT_EQ(form.Cleared, 0);
}
