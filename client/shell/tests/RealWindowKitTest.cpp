#include "client/testkit/RealWindowRun.h"
#include "client/testkit/TemporaryHome.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "testing/uDaemonProcess.h"
#include "testing/uReportProgramRun.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QSet>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// The monitoring server's window, which "-app" opens without starting
// anything. In a base folder without a credentials store its Start fails at
// once, with an error box and a line in its log: an effect of input that
// needs no database.
constexpr const char *ServerWindow = "Velto Monitor Server";
constexpr const char *StartFailed = "[TCvVeltoServerMgr.Start]Exception occurred during start";
const QColor ServerWindowColour(0x64, 0x88, 0xDC);

TDaemonProcess::TSettings ServerWindowProgram(const TTempFolder &home)
{
    WriteWholeFile(home / "CvMonitorServer.ini", "[SERVER]\nLOCAL_HOST_ONLY=Yes\n");
    return {.Name = "monitoring server",
            .Program = VELTO_SERVER_PROGRAM,
            .Home = home.Path(),
            .MachineKey = home / "machine.key",
            .Throw = [](const std::string &message) { throw std::runtime_error(message); }};
}

std::filesystem::path DisplaySocket(const std::string &display)
{
    return "/tmp/.X11-unix/X" + display.substr(1);
}

// The process that holds the display's lock file; 0 when none does. Another
// test's server may take a display number once it is free again, so a socket
// of the name says nothing about a server that has ended unless the lock is
// that server's.
pid_t DisplayLockHolder(const std::string &display)
{
    std::ifstream lock("/tmp/.X" + display.substr(1) + "-lock");
    pid_t pid = 0;
    return lock >> pid ? pid : 0;
}

// Two displays at once are two servers with names of their own, each showing
// a screen of the kit's size; each ends with its object, by SIGTERM, which
// lets the server take its socket away.
TEST(XvfbDisplay, EachDisplayIsItsOwnAndEndsWithItsObject)
{
    std::vector<std::pair<pid_t, std::string>> servers;
    {
        const TXvfbDisplay first;
        const TXvfbDisplay second;
        EXPECT_NE(first.Name(), second.Name());
        for (const TXvfbDisplay *display : {&first, &second}) {
            SCOPED_TRACE(display->Name());
            EXPECT_EQ(display->Screenshot().size(), QSize(TXvfbDisplay::Width, TXvfbDisplay::Height));
            EXPECT_TRUE(std::filesystem::exists(DisplaySocket(display->Name())));
            ASSERT_EQ(::kill(display->Pid(), 0), 0);
            servers.emplace_back(display->Pid(), display->Name());
        }
    }
    for (const auto &[pid, name] : servers) {
        SCOPED_TRACE(name);
        errno = 0;
        EXPECT_EQ(::kill(pid, 0), -1);
        EXPECT_EQ(errno, ESRCH);
        EXPECT_FALSE(std::filesystem::exists(DisplaySocket(name)) && DisplayLockHolder(name) == pid);
    }
}

// A real window of a program of the tree: found by its name, shown on the
// screenshot, pressed by a click and by typing, its boxes answered by keys.
TEST(RealWindowRun, AProgramsWindowTakesClicksAndKeys)
{
    const TRealWindowRun run;
    const TTempFolder home;
    TDaemonProcess server(ServerWindowProgram(home));
    server.Spawn({"-app"}, run.Environment());
    const TXWindow window = run.XdoTool.SearchWindow(ServerWindow, 60s);
    const QRect place = run.XdoTool.Geometry(window);
    EXPECT_EQ(place.size(), QSize(413, 182));

    // The picture as a file: the window's fill where the window lies, the
    // bare screen elsewhere, and more than fills (frames, text).
    const TTempFolder pictures;
    run.Display.SaveScreenshot(pictures / "screen.png");
    const QImage screen(QString::fromStdString((pictures / "screen.png").string()));
    ASSERT_EQ(screen.size(), QSize(TXvfbDisplay::Width, TXvfbDisplay::Height));
    EXPECT_EQ(screen.pixelColor(place.bottomRight() - QPoint(3, 3)), ServerWindowColour);
    EXPECT_NE(screen.pixelColor(TXvfbDisplay::Width - 1, TXvfbDisplay::Height - 1), ServerWindowColour);
    QSet<QRgb> colours;
    for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = place.left(); x <= place.right(); ++x)
            colours.insert(screen.pixel(x, y));
    EXPECT_GT(colours.size(), 10);
    run.Screenshot("server-window");

    // Start: the group box "Service" lies at the window's margin of 7, the
    // button at 18, 28 in it, 87 by 29. Each press fails and opens a box.
    const QPoint start(7 + 18 + 43, 7 + 28 + 14);
    const auto answerTheBox = [&] {
        run.XdoTool.Key(run.XdoTool.SearchWindow("Error"), "Return");
        run.XdoTool.WaitUntilGone("Error");
    };
    run.XdoTool.Click(window, start);
    run.XdoTool.SearchWindow("Error");
    run.Screenshot("server-window-error-box");
    answerTheBox();
    // The click left the focus on Start: a typed space presses it again.
    run.XdoTool.Activate(window);
    run.XdoTool.Type(" ");
    answerTheBox();
    run.XdoTool.Click(place.topLeft() + start);
    answerTheBox();
    // The log, written behind the boxes, tells that each was a failed start.
    EXPECT_TRUE(WaitFor([&] { return SubstringCount(server.Log(), StartFailed) == 3; }, 10s)) << server.Log();

    EXPECT_EQ(server.Stop(SIGTERM, 30s), 0) << server.Errors();
    EXPECT_TRUE(run.XdoTool.ShownWindows(ServerWindow).empty());
}

// Names match whole and in their letter case, which xdotool alone does
// not; a window that does not come, an unknown key and a window that is
// not there raise and say why.
TEST(RealWindowRun, LookUpsMatchWholeNamesAndFailuresSayWhy)
{
    const TRealWindowRun run;
    const TTempFolder home;
    TDaemonProcess server(ServerWindowProgram(home));
    server.Spawn({"-app"}, run.Environment());
    const TXWindow window = run.XdoTool.SearchWindow(ServerWindow, 60s);
    EXPECT_EQ(run.XdoTool.WindowName(window), ServerWindow);
    EXPECT_EQ(run.XdoTool.ShownWindows(ServerWindow), std::vector<TXWindow>{window});
    for (const char *other : {"velto monitor server", "Velto Monitor", "Monitor Server", "Velto.Monitor.Server"})
        EXPECT_TRUE(run.XdoTool.ShownWindows(other).empty()) << other;

    EXPECT_THAT([&] { run.XdoTool.SearchWindow("Error", 200ms); },
                ThrowsMessage<std::runtime_error>(HasSubstr("shown: \"Velto Monitor Server\"")));
    EXPECT_THAT([&] { run.XdoTool.Key(window, "Retrun"); },
                ThrowsMessage<std::runtime_error>(HasSubstr("No such key name 'Retrun'")));
    EXPECT_THAT([&] { run.XdoTool.Geometry(window + 0x100000); },
                ThrowsMessage<std::runtime_error>(HasSubstr("BadWindow")));
    EXPECT_EQ(server.Stop(SIGTERM, 30s), 0) << server.Errors();
}

// Told to use X but given no display, the window program ends with its own
// reason instead of Qt's abort.
TEST(RealWindowRun, WithoutADisplayTheProgramEndsWithTheReason)
{
    const TRecordingXdgOpen xdgOpen;
    const TTempFolder home;
    TDaemonProcess server(ServerWindowProgram(home));
    server.Spawn({"-app"}, RealWindowEnvironment(nullptr, xdgOpen));
    const std::optional<int> code = server.WaitForExit(30s);
    ASSERT_TRUE(code.has_value()) << server.Errors();
    EXPECT_EQ(*code, 1) << "its own check, not Qt's abort";
    EXPECT_NE(server.Errors().find("needs a display"), std::string::npos) << server.Errors();
}

// Through the PATH the stand-in answers for xdg-open and records each call
// as a line, its arguments apart by tabs, spaces kept.
TEST(RecordingXdgOpen, RecordsEachCallThroughThePath)
{
    const TRecordingXdgOpen xdgOpen;
    const TTempFolder folder;
    const TReportProgramResult run = RunReportProgram(
        "/bin/sh", {"-c", "command -v xdg-open && xdg-open '/tmp/a b.pdf' && xdg-open 'https://example.org/?q=1' two"},
        {"PATH=" + xdgOpen.PathValue()}, folder.Path(), 10s);
    EXPECT_EQ(run.ExitCode, 0) << run.StandardError;
    EXPECT_EQ(run.StandardOutput, (xdgOpen.Folder() / "xdg-open").string() + "\n");
    EXPECT_EQ(xdgOpen.WaitForLines(2, 1s),
              (std::vector<std::string>{"/tmp/a b.pdf", "https://example.org/?q=1\ttwo"}));
}

} // namespace
