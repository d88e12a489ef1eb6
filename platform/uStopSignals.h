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
// With pause signals, SIGUSR1 (pause) and SIGUSR2 (continue) are caught and
// answered in the same way, for a daemon that pauses its work on request.
//
// One object at a time in the process, made by the main thread before the
// program's other threads exist; any thread may receive the signals, the
// main thread waits. The previous dispositions come back when it goes.
class TStopSignals {
public:
    enum class TPauseSignals { Ignored, Caught };

    // Ignored: SIGUSR1 and SIGUSR2 keep their dispositions.
    explicit TStopSignals(TPauseSignals pauseSignals = TPauseSignals::Ignored);
    ~TStopSignals();
    TStopSignals(const TStopSignals &) = delete;
    TStopSignals &operator=(const TStopSignals &) = delete;

    // Blocks until a stop (or caught pause) signal has arrived (also one before the call) and
    // answers its number. Each signal is answered once.
    int Wait();
    // The same within the time; empty when none arrived.
    std::optional<int> WaitFor(std::chrono::milliseconds timeout);

private:
    // Constant after construction.
    const TPauseSignals FPauseSignals;
};

} // namespace platform
