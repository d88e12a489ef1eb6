#include "qtplatform/uWindowProgram.h"

#include "platform/uStopSignals.h"

#include <QApplication>
#include <QWidget>

#include <chrono>
#include <utility>

bool WindowDisplayAvailable()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

TStopSignalPoll::TStopSignalPoll(platform::TStopSignals &stopSignals, QObject &context, std::function<void()> onStop)
{
    QObject::connect(&FTimer, &QTimer::timeout, &context, [this, &stopSignals, onStop = std::move(onStop)] {
        FStopRequested = FStopRequested || stopSignals.WaitFor(std::chrono::milliseconds(0)).has_value();
        if (!FStopRequested)
            return;
        if (QWidget *box = QApplication::activeModalWidget()) {
            box->close();
            return;
        }
        FTimer.stop();
        onStop();
    });
    FTimer.start(100);
}
