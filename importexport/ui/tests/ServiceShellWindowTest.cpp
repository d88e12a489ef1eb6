// The shared window of a service shell, on the run-time library's shell
// itself, which stands above the window platform.
#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/uServiceShellWindow.h"

#include "KroShare/uServiceShell.h"
#include "qtplatform/tests/ServiceWindowChecks.h"
#include "testing/uScriptedDialogs.h"
#include "testing/uTestSupport.h"

#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

using namespace kroshare;

using namespace std::chrono_literals;

namespace {

struct TCountingOptions {
    bool FailStart = false;
    // The pass after which the core disables itself.
    int LastPass = 3;
    int *Passes = nullptr;
};

// A core that counts its passes and disables itself after the last one.
class TCountingCore {
public:
    static constexpr std::chrono::milliseconds TimerInterval{5};

    explicit TCountingCore(const TCountingOptions &options) : FOptions(options)
    {
        if (options.FailStart)
            throw std::runtime_error("no core today");
    }
    void Run() { FEnabled = true; }
    void Stop() { FEnabled = false; }
    bool Enabled() const { return FEnabled; }
    void TimerCallback()
    {
        if (++*FOptions.Passes == FOptions.LastPass)
            FEnabled = false;
    }

private:
    const TCountingOptions FOptions;
    bool FEnabled = false;
};

const TServiceTexts CountingTexts{"CountingService", "Counting Service", "Counting Service. Version ",
                                  "Stop event, freed Counting Service.", "Counting Service not started"};

class TCountingShell : public TServiceShell<TCountingCore, TCountingOptions> {
public:
    explicit TCountingShell(TCountingOptions options) : TServiceShell(CountingTexts, std::move(options)) {}
};

// Start and Stop; "Pass" asks the core for a pass, "Execute" is enabled only
// with a core.
class TCountingWindow : public TServiceShellWindow<TCountingShell> {
public:
    TCountingWindow(TCountingOptions options, platform::TDialogs &dialogs)
        : TServiceShellWindow({"CountingWindow", "Counting", {300, 80}}, std::move(options), dialogs, nullptr)
    {
        AddStartStop(*this, {8, 8});
        AddButton(*this, "Pass", "btnPass", {8, 40, 75, 25}, [this] {
            if (TCountingCore *core = StartedCore("Not started: press Start first."))
                core->TimerCallback();
        });
        EnableWhileStarted(*AddButton(*this, "Execute", "btnExecute", {89, 40, 75, 25}, {}));
    }
};

} // namespace

// The window ticks a started core until it disables itself, and no more.
TEST(ServiceShellWindow, TicksTheCoreWhileItIsEnabled)
{
    int passes = 0;
    TScriptedDialogs dialogs;
    TCountingWindow window({.LastPass = 3, .Passes = &passes}, dialogs);
    window.show();
    Child<QPushButton>(window, "btnStart").click();
    ASSERT_NE(window.Core(), nullptr);
    EXPECT_TRUE(WaitFor([&] {
        QApplication::processEvents();
        return passes == 3;
    }));
    const auto end = std::chrono::steady_clock::now() + 100ms;
    while (std::chrono::steady_clock::now() < end)
        QApplication::processEvents();
    EXPECT_EQ(passes, 3) << "no pass once the core is disabled";
    EXPECT_TRUE(dialogs.Shown().empty());
}

// Start and Stop enable each other and the core's controls; without a core
// they are refused with the message; closing the window stops the core.
TEST(ServiceShellWindow, StartAndStopEnableEachOtherAndTheCoresControls)
{
    int passes = 0;
    TScriptedDialogs dialogs;
    TCountingWindow window({.LastPass = 1000, .Passes = &passes}, dialogs);
    window.show();
    ExpectWindowReads(window, "servicewindow");
    auto &start = Child<QPushButton>(window, "btnStart");
    auto &stop = Child<QPushButton>(window, "btnStop");
    auto &pass = Child<QPushButton>(window, "btnPass");
    auto &execute = Child<QPushButton>(window, "btnExecute");
    EXPECT_FALSE(execute.isEnabled());
    pass.click();
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{"Not started: press Start first."});
    EXPECT_EQ(passes, 0);

    ExpectStartAndStop(start, stop, {{&stop, false}, {&start, true}, {&stop, false}, {&start, true}},
                       [&] { return window.Core() != nullptr && window.Core()->Enabled(); });
    EXPECT_TRUE(execute.isEnabled());
    pass.click();
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_TRUE(window.close());
    EXPECT_EQ(window.Core(), nullptr);
    EXPECT_TRUE(start.isEnabled());
    EXPECT_FALSE(stop.isEnabled());
    EXPECT_FALSE(execute.isEnabled());
}

// A core that cannot be made leaves Start enabled and says why.
TEST(ServiceShellWindow, AFailedStartShowsWhyAndKeepsStartEnabled)
{
    int passes = 0;
    TScriptedDialogs dialogs;
    TCountingWindow window({.FailStart = true, .Passes = &passes}, dialogs);
    window.show();
    Child<QPushButton>(window, "btnStart").click();
    EXPECT_EQ(window.Core(), nullptr);
    EXPECT_TRUE(Child<QPushButton>(window, "btnStart").isEnabled());
    EXPECT_FALSE(Child<QPushButton>(window, "btnStop").isEnabled());
    const auto shown = dialogs.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Text, "Unable to start. no core today");
    EXPECT_EQ(shown[0].Type, platform::TMsgDlgType::Error);
}
