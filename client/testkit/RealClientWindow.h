#pragma once

#include "client/testkit/MainWindowClient.h"
#include "client/testkit/RealWindowRun.h"
#include "server/calls/tests/R3300HandlerFixture.h"
#include "testing/uDaemonProcess.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

using namespace server;

// The operator client's main window caption, by which a real-window run
// finds it.
inline constexpr const char *MainWindowTitle = "Velto - Battery Management";

// The program VeltoClient (program: its path) of the installation, run by
// TDaemonProcess in a real-window run.
inline TDaemonProcess::TSettings ClientProgram(const TClientInstallation &installation, const std::string &program)
{
    return {.Name = "operator client",
            .Program = program,
            .Home = installation.ProgramFolder(),
            .MachineKey = installation.ProgramFolder() / "machine.key",
            .Throw = [](const std::string &message) { throw std::runtime_error(message); }};
}

// The client's main window once it shows. When it does not, the failure
// also says whether the program still runs and quotes its standard error,
// so a run that stops short of its window tells why.
inline TXWindow WaitForMainWindow(const TRealWindowRun &run, TDaemonProcess &client)
{
    try {
        return run.XdoTool.SearchWindow(MainWindowTitle, std::chrono::seconds(60));
    } catch (const std::runtime_error &error) {
        const std::optional<int> code = client.Reap(false);
        const std::string state = code ? "ended with exit code " + std::to_string(*code) : "still runs";
        throw std::runtime_error(std::string(error.what()) + "; the operator client " + state +
                                 "; its standard error:\n" + client.Errors());
    }
}

// Once logged in the navigator shows, its face down the window's left.
inline void WaitForLogin(const TRealWindowRun &run, TXWindow window)
{
    using namespace std::chrono_literals;
    const QRect frame = run.XdoTool.Geometry(window);
    const QPoint navigator(frame.left() + 200, frame.bottom() - 60);
    ASSERT_TRUE(WaitFor([&] { return run.Display.Screenshot().pixelColor(navigator) == QColor(238, 244, 249); }, 60s))
        << "no navigator at " << navigator.x() << "," << navigator.y();
}

// The login dialog's caption and where its controls lie, from its top left
// corner: the legacy mode's radio button and, once it is checked, the name
// and password boxes.
inline constexpr const char *LoginDialogTitle = "Velto Login...";
inline const QPoint LoginLegacyMode(60, 97);
inline const QPoint LoginUserName(236, 171);
inline const QPoint LoginPassword(236, 205);

// Types the user's name and password into the login dialog's legacy mode
// and presses Return for its default button, Login; waits until the dialog
// has closed.
inline void LogInThroughDialog(const TRealWindowRun &run, const TDaemonUser &user)
{
    using namespace std::chrono_literals;
    const TXWindow dialog = run.XdoTool.SearchWindow(LoginDialogTitle, 60s);
    run.XdoTool.Activate(dialog);
    // The dialog grows by the boxes once the mode is legacy.
    const int simpleHeight = run.XdoTool.Geometry(dialog).height();
    run.XdoTool.Click(dialog, LoginLegacyMode);
    ASSERT_TRUE(WaitFor([&] { return run.XdoTool.Geometry(dialog).height() > simpleHeight; }, 30s))
        << "the login dialog shows no legacy mode";
    run.XdoTool.Click(dialog, LoginUserName);
    run.XdoTool.Type(user.Name);
    run.XdoTool.Click(dialog, LoginPassword);
    run.XdoTool.Type(user.Password);
    run.XdoTool.Key("Return");
    run.XdoTool.WaitUntilGone(LoginDialogTitle, 60s);
}

// Acts, then waits until the part of the window shows the action's effect
// (differs from before) and gives its painting a moment to finish: the
// program answers at its own pace, slower on a busy machine.
inline void ActAndWaitForChange(const TRealWindowRun &run, TXWindow window, QRect inWindow,
                                const std::function<void()> &act)
{
    using namespace std::chrono_literals;
    const QRect region = inWindow.translated(run.XdoTool.Geometry(window).topLeft());
    const QImage before = run.Display.Screenshot().copy(region);
    act();
    ASSERT_TRUE(WaitFor([&] { return run.Display.Screenshot().copy(region) != before; }, 60s))
        << "nothing changed in " << region.x() << "," << region.y() << " " << region.width() << "x"
        << region.height();
    std::this_thread::sleep_for(500ms);
}
