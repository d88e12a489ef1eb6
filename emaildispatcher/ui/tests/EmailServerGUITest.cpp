/*
 * Drives the real window and a real dispatcher through Start, Stop and Start, then through a
 * refused and an accepted close. The dispatcher works in a temporary folder, and dialogs are
 * scripted so that none waits for a user. The test checks the actions' states, the number of
 * threads in the process and the log the dispatcher leaves behind.
 */
#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/tests/ServiceWindowChecks.h"
#include "emaildispatcher/ui/uEmailServerGUI.h"

#include "KroShare/uKroVersion.h"
#include "testing/uScriptedDialogs.h"
#include "testing/uTestSupport.h"

#include <QAction>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

using namespace kroshare;
using namespace emaildispatcher;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The threads of this process.
std::size_t ThreadCount()
{
    // Linux lists one entry per thread in this folder, so the number of entries is the number of
    // threads.
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

} // namespace

// The window and its controls; Start, Stop, Start reads
// the settings twice and leaves one set of threads; closing is refused while
// the dispatcher runs and allowed after Stop.
TEST(EmailServerGUI, StartStopStartAndCloseOnlyWhenStopped)
{
    // Declared first, so the folder is removed only after the window and its dispatcher are gone.
    TTempFolder home;
    TEmailDispatcherOptions options;
    options.BaseFolder = home.Path();
    options.PauseBeforeOutboxStop = 10ms;
    TScriptedDialogs dialogs;
    TEmailServerGUI window(options, dialogs);
    window.show();
    ExpectWindowReads(window, "emaildispatcher");
    EXPECT_EQ(window.windowTitle(), "Email Server");
    EXPECT_EQ(window.size(), QSize(230, 84));
    EXPECT_EQ(Child<QLabel>(window, "Label1").text(), "Email Server");
    EXPECT_EQ(Child<QLabel>(window, "lblVersion").text().toStdString(), ProgramVersion());
    QAction &start = Child<QAction>(window, "actStart");
    QAction &stop = Child<QAction>(window, "actStop");
    EXPECT_EQ(start.text(), "Start");
    EXPECT_EQ(stop.text(), "Stop");
    EXPECT_EQ(Child<QToolButton>(window, "btnStart").defaultAction(), &start);
    EXPECT_EQ(Child<QToolButton>(window, "btnStop").defaultAction(), &stop);
    EXPECT_TRUE(start.isEnabled());
    EXPECT_FALSE(stop.isEnabled()) << "disabled at creation";

    // Counted once the window is shown, so threads the window system started are part of the
    // baseline.
    const std::size_t idle = ThreadCount();
    std::size_t running = 0;
    const struct {
        QAction *Action;
        bool Running;
    } presses[] = {{&start, true}, {&stop, false}, {&start, true}};
    for (const auto &press : presses) {
        SCOPED_TRACE(press.Action->text().toStdString());
        press.Action->trigger();
        ASSERT_EQ(window.Running(), press.Running);
        EXPECT_EQ(start.isEnabled(), !press.Running);
        EXPECT_EQ(stop.isEnabled(), press.Running);
        if (press.Running) {
            // The first start sets the count and the second must match it: a thread surviving the
            // Stop in between would make the second count higher.
            if (running == 0)
                running = ThreadCount();
            EXPECT_EQ(ThreadCount(), running) << "one set of threads";
            EXPECT_GT(running, idle);
        }
    }
    const std::string log = ReadWholeFile(home / "LOG" / "CvEmailDispatcher.log");
    // One such line is written per start, and the presses above start twice.
    EXPECT_EQ(SubstringCount(log, "[Start CvEmailDispatcher V"), 2u) << log;

    // The last press was Start, so the dispatcher is running here.
    EXPECT_FALSE(window.close()) << "refused while running";
    EXPECT_TRUE(window.Running());
    EXPECT_TRUE(window.isVisible());
    stop.trigger();
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.Running());
    // No start failed, as that would have shown an error, and the refused close came without a
    // message.
    EXPECT_TRUE(dialogs.Shown().empty());
}
