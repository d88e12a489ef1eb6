#pragma once

// What the daemons' window modes share: the display check before the Qt
// application is made, and the stop signals looked for while it runs.

#include <QTimer>

#include <functional>

class QObject;

namespace platform {
class TStopSignals;
}

// Whether Qt finds a display (or QT_QPA_PLATFORM names a platform of its
// own); without one Qt would end the program with an abort.
bool WindowDisplayAvailable();

// Looks for a stop signal every 100 ms on the window's thread, also while a
// message box waits (its own event loop runs the timer). Once one has
// arrived, a box still open is closed first, as with Escape, so the stop
// never waits for a person; then onStop runs, once.
//
// The Qt application's thread only. The stop signals and the context (which ends
// the polling when it goes) must outlive the object.
class TStopSignalPoll {
public:
    TStopSignalPoll(platform::TStopSignals &stopSignals, QObject &context, std::function<void()> onStop);
    TStopSignalPoll(const TStopSignalPoll &) = delete;
    TStopSignalPoll &operator=(const TStopSignalPoll &) = delete;

private:
    QTimer FTimer;
    bool FStopRequested = false;
};
