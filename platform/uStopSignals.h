#pragma once

#include <chrono>
#include <optional>

namespace platform {

// The stop request of a daemon: SIGTERM (the service manager's stop) and
// SIGINT (Ctrl-C in a terminal) are caught and kept until the program asks
// for them, so a signal that arrives while the server is still starting
// stops it once the start is done; SIGPIPE is ignored, so a peer that goes
// away makes a write fail instead of ending the program.
//
// One object at a time in the process, made by the main thread before the
// program's other threads exist; any thread may receive the signals, the
// main thread waits. The previous dispositions come back when it goes.
class TStopSignals {
public:
    TStopSignals();
    ~TStopSignals();
    TStopSignals(const TStopSignals &) = delete;
    TStopSignals &operator=(const TStopSignals &) = delete;

    // Blocks until a stop signal has arrived (also one before the call) and
    // answers its number. Each signal is answered once.
    int Wait();
    // The same within the time; empty when none arrived.
    std::optional<int> WaitFor(std::chrono::milliseconds timeout);
};

} // namespace platform
