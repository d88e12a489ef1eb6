#pragma once

// The start-up every service program's window mode shares: the display
// check, the stop signals kept from before the Qt application exists, the
// application and its dialogs, the window, and the stop-signal poll.

#include "platform/uOSLog.h"
#include "platform/uStopSignals.h"
#include "qtplatform/uQtDialogs.h"
#include "qtplatform/uWindowProgram.h"

#include <QApplication>
#include <QString>

#include <string>
#include <utility>

// What one program gives: its name for the system log, what runs without
// -app ("the dispatcher"), the Qt application's name.
struct TServiceWindowStart {
    std::string ProgramName;
    std::string DaemonNoun;
    QString ApplicationName;
};

// makeWindow(dialogs) builds the shown window (a TServiceWindow); onStop(window)
// runs once on a stop signal. Returns the event loop's code when it is not 0,
// else the window's exit code; 1 without a display. The program's main
// thread only.
template <typename MakeWindow, typename OnStop>
int RunServiceWindow(int argc, char **argv, const TServiceWindowStart &start, MakeWindow makeWindow, OnStop onStop)
{
    if (!WindowDisplayAvailable()) {
        platform::WriteOSLog(start.ProgramName,
                             "The window (-app) needs a display (DISPLAY or WAYLAND_DISPLAY), or "
                             "QT_QPA_PLATFORM=offscreen; without -app " + start.DaemonNoun + " runs as a daemon.",
                             true);
        return 1;
    }
    // A stop signal is kept until the window looks for it.
    platform::TStopSignals stopSignals;
    QApplication application(argc, argv);
    QApplication::setApplicationName(start.ApplicationName);
    TQtDialogs dialogs;
    auto window = makeWindow(dialogs);
    window->show();
    const TStopSignalPoll stopPoll(stopSignals, *window, [&] { onStop(*window); });
    const int exitCode = application.exec();
    return exitCode != 0 ? exitCode : window->ExitCode();
}

// A stop signal closes the window, which stops what it runs.
template <typename MakeWindow>
int RunServiceWindow(int argc, char **argv, const TServiceWindowStart &start, MakeWindow makeWindow)
{
    return RunServiceWindow(argc, argv, start, std::move(makeWindow), [](auto &window) { window.close(); });
}
