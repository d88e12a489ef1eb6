#pragma once

#include "client/testkit/MainWindowClient.h"
#include "client/testkit/RealClientWindow.h"
#include "client/testkit/RealWindowRun.h"
#include "testing/uDaemonProcess.h"

#include <QPoint>
#include <QRect>

#include <chrono>
#include <string>
#include <thread>

// The view area of the main window: what a View-menu entry puts in place of
// the dashboard.
inline const QRect ViewArea(240, 50, 740, 680);

// The program VeltoClient (VELTO_CLIENT_PROGRAM, which the test program's
// build defines) of an installation in a real-window run, started with the
// installation's profile ("-ini") and seen up to its operator logged in.
// Declare it after its run, which it uses to the end.
//
// The test's thread only, as TRealWindowRun.
class TRealClient {
public:
    TRealClient(const TRealWindowRun &run, const TClientInstallation &installation)
        : FRun(run), FProcess(ClientProgram(installation, VELTO_CLIENT_PROGRAM))
    {
        FProcess.Spawn({"-ini", installation.ProfileFile().filename().string()}, FRun.Environment());
        FWindow = WaitForMainWindow(FRun, FProcess);
        WaitForLogin(FRun, FWindow);
    }
    // Logged in as the user through the login dialog, which shows when the
    // shared account's login fails (give the installation a wrong shared
    // password): the name and password typed in its legacy mode.
    TRealClient(const TRealWindowRun &run, const TClientInstallation &installation, const TDaemonUser &user)
        : FRun(run), FProcess(ClientProgram(installation, VELTO_CLIENT_PROGRAM))
    {
        FProcess.Spawn({"-ini", installation.ProfileFile().filename().string()}, FRun.Environment());
        FWindow = WaitForMainWindow(FRun, FProcess);
        LogInThroughDialog(FRun, user);
        WaitForLogin(FRun, FWindow);
    }

    TXWindow Window() const { return FWindow; }

    // Opens the View-menu entry the keys lead to from the menu's title (as
    // "Down Down Right Return") and waits until the view area shows it.
    void OpenViewEntry(const std::string &keys) const
    {
        using namespace std::chrono_literals;
        FRun.XdoTool.Activate(FWindow);
        ActAndWaitForChange(FRun, FWindow, ViewArea, [&] {
            FRun.XdoTool.Key(FWindow, "alt+v");
            // The menu takes keys once it has opened.
            std::this_thread::sleep_for(500ms);
            FRun.XdoTool.Key(FWindow, keys);
        });
    }

private:
    const TRealWindowRun &FRun;
    TDaemonProcess FProcess;
    TXWindow FWindow{};
};

// Clicks the drop-down at the point of the window, types the entry's text,
// which its list is searched by, and takes the entry found with Return.
inline void ChooseByTyping(const TRealWindowRun &run, TXWindow window, QPoint dropDown, const std::string &text)
{
    using namespace std::chrono_literals;
    run.XdoTool.Click(window, dropDown);
    std::this_thread::sleep_for(500ms);
    run.XdoTool.Type(text);
    run.XdoTool.Key("Return");
}
