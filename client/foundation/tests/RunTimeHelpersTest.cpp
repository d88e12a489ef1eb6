/*
 * Covers small run-time helpers of the client: soft timers, display texts, command line lookup and
 * a thread wait that keeps events flowing. Soft timers do not fire by themselves; a call to
 * processtimers() makes one pass over them and runs those that are due. Most timer tests therefore
 * advance a fake clock and call the pass by hand, while the last test uses real time and a server
 * call that runs into its time-out. Handler failures go to the client's exception report, which
 * the fixture collects and later resets.
 */
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientExceptionReport.h"
#include "client/foundation/uCvCmd.h"
#include "client/foundation/uCvConstants.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uThreadUtils.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/foundation/uVeltoClientTimer.h"
#include "client/foundation/uVeltoConsts.h"

#include "client/testkit/CallSideLogin.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "server/calls/tests/R3300HandlerFixture.h"
#include "testing/uFakeClock.h"
#include "testing/uScriptedDialogs.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace server;

namespace {

using namespace std::chrono_literals;

// Soft timers on a clock that moves only when the test says; the exception
// report collects what reaches it.
class SoftTimers : public ::testing::Test {
protected:
    SoftTimers()
    {
        // The report captures this fixture, so the destructor has to replace it before the fixture
        // is gone.
        SetClientExceptionReport([this](const std::exception &e) { Reported.push_back(e.what()); });
    }
    ~SoftTimers() override { SetClientExceptionReport({}); }

    // A timer that notes its name in Ran when it runs.
    std::unique_ptr<TVCTimer> Timer(std::string name, std::uint32_t interval)
    {
        auto timer = std::make_unique<TVCTimer>();
        timer->SetInterval(interval);
        // The name is copied into the handler, but Ran is reached through the fixture. The test
        // bodies own the timers, so these are destroyed before it.
        timer->SetOnTimer([this, name](TVCTimer &) { Ran.push_back(name); });
        return timer;
    }

    TFakeClock Clock{std::chrono::system_clock::time_point{} + 1000h};
    std::vector<std::string> Ran;
    std::vector<std::string> Reported;
};

TEST_F(SoftTimers, ATimerRunsOnceItsIntervalHasPassedSinceItLastRan)
{
    const auto timer = Timer("t", 5000);
    EXPECT_TRUE(timer->Enabled());
    // Nothing runs on a first pass, as the interval counts from when the timer was made. At 4999
    // ms it is still one short; at exactly 5000 ms it is due.
    processtimers();
    Clock.Advance(4999ms);
    processtimers();
    EXPECT_TRUE(Ran.empty());
    Clock.Advance(1ms);
    processtimers();
    // No time has passed since the run just made, so this second pass leaves the count at 1.
    processtimers();
    EXPECT_EQ(Ran.size(), 1U);
    // The interval counts from the end of the run.
    Clock.Advance(5000ms);
    processtimers();
    EXPECT_EQ(Ran.size(), 2U);

    // Interval 0 is 1000 ms.
    timer->SetInterval(0);
    EXPECT_EQ(timer->Interval(), 1000U);
    Clock.Advance(999ms);
    processtimers();
    EXPECT_EQ(Ran.size(), 2U);
    Clock.Advance(1ms);
    processtimers();
    EXPECT_EQ(Ran.size(), 3U);
}

TEST_F(SoftTimers, DisablingAndEnablingRestartsTheFullInterval)
{
    const auto timer = Timer("t", 1000);
    Clock.Advance(900ms);
    timer->SetEnabled(false);
    // By now 1800 ms have passed since the timer was made, more than its interval. Had either
    // stretch of 900 ms counted, it would run too early after being enabled; instead it needs a
    // full 1000 ms from then.
    Clock.Advance(900ms);
    processtimers();
    EXPECT_FALSE(timer->Ready());
    timer->SetEnabled(true);
    Clock.Advance(999ms);
    processtimers();
    EXPECT_TRUE(Ran.empty());
    Clock.Advance(1ms);
    processtimers();
    EXPECT_EQ(Ran, std::vector<std::string>{"t"});
}

TEST_F(SoftTimers, DueTimersRunNewestFirstAndAFailureEndsThePass)
{
    const auto oldest = Timer("oldest", 1000);
    const auto middle = Timer("middle", 1000);
    const auto newest = Timer("newest", 1000);
    // Lets the same handler fail in the first pass and succeed in a later one.
    bool raise = true;
    newest->SetOnTimer([&](TVCTimer &) {
        Ran.push_back("newest");
        if (raise)
            throw std::runtime_error("newest failed");
    });
    Clock.Advance(1000ms);
    // All three are due. The newest runs first and throws, the error goes to the report instead of
    // out of processtimers(), and the two older timers lose their turn.
    processtimers();
    EXPECT_EQ(Ran, std::vector<std::string>{"newest"});
    EXPECT_EQ(Reported, std::vector<std::string>{"newest failed"});
    // The failed timer's interval restarted; the others run in the next pass.
    processtimers();
    EXPECT_EQ(Ran, (std::vector<std::string>{"newest", "middle", "oldest"}));
    raise = false;
    Clock.Advance(1000ms);
    Ran.clear();
    processtimers();
    EXPECT_EQ(Ran, (std::vector<std::string>{"newest", "middle", "oldest"}));

    // An abort ends the pass without a report.
    newest->SetOnTimer([&](TVCTimer &) { throw EAbort("quiet"); });
    Clock.Advance(1000ms);
    Ran.clear();
    processtimers();
    EXPECT_TRUE(Ran.empty());
    // The one report is the earlier "newest failed"; EAbort added none.
    EXPECT_EQ(Reported.size(), 1U);
}

TEST_F(SoftTimers, AHandlerMayMakeAndDestroyTimersItsOwnIncluded)
{
    auto oldest = Timer("oldest", 1000);
    std::unique_ptr<TVCTimer> made;
    // No interval is set, so the test relies on a new timer being due after 1000 ms by default.
    auto selfDestroying = std::make_unique<TVCTimer>();
    selfDestroying->SetOnTimer([&](TVCTimer &sender) {
        EXPECT_EQ(&sender, selfDestroying.get());
        Ran.push_back("self");
        // The handler destroys the timer that is running it and then goes on using its captures.
        // The pass must therefore keep the handler alive until it returns, and must not touch the
        // timer afterwards.
        selfDestroying.reset();
        made = Timer("made", 1000);
    });
    auto destroyer = std::make_unique<TVCTimer>();
    destroyer->SetOnTimer([&](TVCTimer &) {
        Ran.push_back("destroyer");
        // Removes a timer that is due in the same pass but has not had its turn, so the pass must
        // not hold on to a pointer to it.
        oldest.reset();
    });
    Clock.Advance(1000ms);
    processtimers();
    // The destroyer is newest: the oldest is gone before its turn, and the
    // timer made during the pass waits for the next.
    EXPECT_EQ(Ran, (std::vector<std::string>{"destroyer", "self"}));
    EXPECT_EQ(selfDestroying, nullptr);
    ASSERT_NE(made, nullptr);
    // Otherwise it would be due again and add another "destroyer" line to the next pass.
    destroyer.reset();
    Clock.Advance(1000ms);
    processtimers();
    EXPECT_EQ(Ran, (std::vector<std::string>{"destroyer", "self", "made"}));
    EXPECT_TRUE(Reported.empty());
}

TEST_F(SoftTimers, NoPassRunsWhileAnExceptionIsHandled)
{
    const auto timer = Timer("t", 1000);
    Clock.Advance(1000ms);
    try {
        throw std::runtime_error("being handled");
    } catch (const std::exception &) {
        processtimers();
    }
    EXPECT_TRUE(Ran.empty());
    // The clock stands still between the two passes: the skipped one did not restart the interval,
    // so the timer is still due.
    processtimers();
    EXPECT_EQ(Ran.size(), 1U);
}

TEST(RunTimeTexts, CodesAndSymbolsGiveTheirDisplayTexts)
{
    struct TCase {
        std::string Got;
        std::string Expected;
    };
    // Numbers outside the known range give an empty text, and priorities 2 and 3 share one. Error
    // codes and the parameter name are compared with case, and only a lower-case "f" gives the F
    // symbol. GetCmdLineParam returns the word after the first match, or nothing if the match is
    // the last word. The symbol literals are split because F and C are hex digits and would be
    // read as part of the escape before them.
    for (const TCase &c : std::vector<TCase>{
             {MemoryDwnldQueueItemState(0), "Idle"},
             {MemoryDwnldQueueItemState(1), "Active"},
             {MemoryDwnldQueueItemState(2), "Bin"},
             {MemoryDwnldQueueItemState(3), ""},
             {MemoryDwnldQueueItemState(-1), ""},
             {MemoryDwnldPriorityAsString(0), "Normal"},
             {MemoryDwnldPriorityAsString(1), "High"},
             {MemoryDwnldPriorityAsString(2), "Absolute"},
             {MemoryDwnldPriorityAsString(3), "Absolute"},
             {MemoryDwnldPriorityAsString(4), ""},
             {SearchErrorAsString(".Error1"), "Failed to connect"},
             {SearchErrorAsString(".Error2"), "Cannot retrieve system name"},
             {SearchErrorAsString(".Error3"), "Invalid response"},
             {SearchErrorAsString(".Error4"), "Not on same subnet"},
             {SearchErrorAsString(".error1"), ""},
             {SearchErrorAsString(".Error5"), ""},
             {GetTemperatureSymbol("f"), "\xC2\xBA" "F"},
             {GetTemperatureSymbol("F"), "\xC2\xBA" "C"},
             {GetTemperatureSymbol("c"), "\xC2\xBA" "C"},
             {GetTemperatureSymbol(""), "\xC2\xBA" "C"},
             {GetCmdLineParam("-ini", {"-ini"}), ""},
             {GetCmdLineParam("-ini", {"-ini", "a.ini"}), "a.ini"},
             {GetCmdLineParam("-ini", {"-INI", "a.ini"}), ""},
             {GetCmdLineParam("-ini", {"x", "-ini", "first", "-ini", "second"}), "first"},
             {GetCmdLineParam("-ini", {}), ""},
         }) {
        EXPECT_EQ(c.Got, c.Expected);
    }
}

TEST(RunTimeTexts, TheTemperatureSymbolFollowsTheSettings)
{
    // The settings are shared by the whole process, so they are saved here and put back at the
    // end.
    const TVeltoClientIniConsts saved = VeltoClientIniConsts();
    TVeltoClientIniConsts settings = saved;
    settings.TemperatureUnit = "f";
    SetVeltoClientIniConsts(settings);
    EXPECT_EQ(GetTemperatureSymbol(), "\xC2\xBA" "F");
    settings.TemperatureUnit = "c";
    SetVeltoClientIniConsts(settings);
    EXPECT_EQ(GetTemperatureSymbol(), "\xC2\xBA" "C");
    SetVeltoClientIniConsts(saved);
}

// The waited-for thread hands work to the window thread and waits for it:
// the wait ends only because the window thread keeps processing events.
TEST(ThreadUtils, WaitingForAThreadKeepsTheWindowThreadServing)
{
    std::atomic<bool> served = false;
    std::thread worker([&] {
        // A queued call runs only when the thread that qApp lives in processes its events. If the
        // wait below were a plain join, both threads would wait for each other forever.
        QMetaObject::invokeMethod(qApp, [&] { served = true; }, Qt::QueuedConnection);
        while (!served)
            std::this_thread::sleep_for(1ms);
    });
    MsgWaitForSingleObject(worker);
    EXPECT_TRUE(served);
    // The helper joins the thread itself. A std::thread that is still joinable when destroyed
    // would end the program.
    EXPECT_FALSE(worker.joinable());
    MsgWaitForSingleObject(worker); // a joined thread is no wait
}

// A dialog slot whose time-out prompt runs what the prompt's event loop
// would, then gives up.
class TPassingDialogs final : public TScriptedDialogs {
public:
    explicit TPassingDialogs(std::function<void()> duringPrompt) : FDuringPrompt(std::move(duringPrompt)) {}
    // Runs the callback while the prompt counts as open, then answers Cancel so that the waiting
    // call is given up instead of continued.
    platform::TModalResult MessageDlg(const std::string &, platform::TMsgDlgType, platform::TMsgDlgButtons) override
    {
        FDuringPrompt();
        return platform::TModalResult::Cancel;
    }

private:
    std::function<void()> FDuringPrompt;
};

class SoftTimersOnThePrompt : public R3300HandlerCalls {
protected:
    void TearDown() override
    {
        // The test opens its own main connection, so it is closed here along with the dialog slot.
        DisconnectRPC();
        ClearClientDialogs();
    }
};

// While a call on the main connection waits on the time-out prompt the pass
// skips its turn; once the call has ended it runs again.
TEST_F(SoftTimersOnThePrompt, ThePassSkipsItsTurnWhileTheMainCallWaits)
{
    TVCTimer timer;
    timer.SetInterval(1);
    int runs = 0;
    timer.SetOnTimer([&](TVCTimer &) { ++runs; });
    // There is no fake clock in this fixture. Sleeping past the 1 ms interval makes the timer due
    // before the call starts, so a pass that did not skip would run it.
    std::this_thread::sleep_for(2ms);
    bool waited = false;
    SetClientDialogs(std::make_shared<TPassingDialogs>([&] {
        // Shows that the prompt came up during a main call. Without it, a count of 0 could also
        // mean that no pass was tried.
        waited = MainCallWaitsOnPrompt();
        processtimers();
    }));
    TCvRemoteProcOptions options = CallSideOptions(World(), World().Admin());
    // A short read time-out brings the prompt up after half a second.
    options.ReadTimeout = 500ms;
    ConnectMainRPCClient(options);
    try {
        ServerCalls().SetDebugFlag("RPC_TIMEOUT", true);
    } catch (const std::exception &) {
    }
    EXPECT_TRUE(waited);
    EXPECT_EQ(runs, 0);
    // The skipped turn was only put off: the first pass after the call runs the timer.
    processtimers();
    EXPECT_EQ(runs, 1);
}

} // namespace
