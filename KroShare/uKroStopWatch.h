#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace kroshare {

enum TKroStopWatchStyle {
    swSilent = 0,  // report nothing
    swDisplay = 1, // message to the user
    swLog = 2,     // process log at kltDebug
    swDebug = 3,   // debugger output
    swdefault = 4, // the process-wide default style
};

// Measures from its start until it is stopped or goes out of scope, then
// reports "<n>ms for <message>" once, in its style.
class TKroStopWatch {
public:
    explicit TKroStopWatch(std::string message, TKroStopWatchStyle style = swdefault);
    ~TKroStopWatch();
    TKroStopWatch(TKroStopWatch &&other) noexcept;
    TKroStopWatch(const TKroStopWatch &) = delete;
    TKroStopWatch &operator=(const TKroStopWatch &) = delete;
    TKroStopWatch &operator=(TKroStopWatch &&) = delete;

    static TKroStopWatch Start(std::string message, TKroStopWatchStyle style = swdefault);

    // Reports now; later calls and the destructor report nothing more.
    void Stop();
    // The measured time once stopped, 0 before.
    std::int64_t TotalMilliseconds() const { return FTotalMilliseconds; }
    TKroStopWatchStyle Style() const { return FStyle; }

    // The style that swdefault stands for; swDisplay at start.
    static void SetStyle(TKroStopWatchStyle style);
    static TKroStopWatchStyle DefaultStyle();

private:
    std::chrono::steady_clock::time_point FStart;
    std::int64_t FTotalMilliseconds = 0;
    std::string FMessage;
    TKroStopWatchStyle FStyle;
    bool FRunning = true;
};

} // namespace kroshare
