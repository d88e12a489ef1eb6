/*
 * Reads the environment to decide whether a window can open, and polls for stop signals on a
 * timer, closing one modal box per tick until none is left and onStop can run.
 */
#include "qtplatform/uWindowProgram.h"

#include "platform/uStopSignals.h"

#include <QApplication>
#include <QWidget>

#include <chrono>
#include <utility>

bool WindowDisplayAvailable()
{
    // The X and Wayland platforms need their server; the others (offscreen,
    // minimal, vnc, ...) bring their own.
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM").section(':', 0, 0).trimmed();
    if (platform == "xcb")
        return !qEnvironmentVariableIsEmpty("DISPLAY");
    if (platform.startsWith("wayland"))
        return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    return !platform.isEmpty() || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

TStopSignalPoll::TStopSignalPoll(platform::TStopSignals &stopSignals, QObject &context, std::function<void()> onStop)
{
    QObject::connect(&FTimer, &QTimer::timeout, &context, [this, &stopSignals, onStop = std::move(onStop)] {
        // The flag is tested first, so once a signal has arrived WaitFor is not called again while
        // boxes are closed.
        FStopRequested = FStopRequested || stopSignals.WaitFor(std::chrono::milliseconds(0)).has_value();
        if (!FStopRequested)
            return;
        if (QWidget *box = QApplication::activeModalWidget()) {
            box->close();
            return;
        }
        // Stopped before onStop runs, so no later tick can call it again.
        FTimer.stop();
        onStop();
    });
    FTimer.start(100);
}
