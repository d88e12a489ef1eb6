#include "platform/uStopSignals.h"

#include "platform/uPlatformError.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace platform {

namespace {

// The write end is all the handler touches: write(2) is async-signal-safe.
std::atomic<int> WakeWrite{-1};
int WakeRead = -1;
struct sigaction PreviousTerm;
struct sigaction PreviousInt;
struct sigaction PreviousPipe;
struct sigaction PreviousPause;
struct sigaction PreviousContinue;

void OnStopSignal(int signal)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a stop request; nothing is lost.
    [[maybe_unused]] const ssize_t ignored = ::write(WakeWrite.load(), &number, 1);
    errno = saved;
}

std::string SystemError(const std::string &what)
{
    return what + ": " + std::strerror(errno);
}

} // namespace

TStopSignals::TStopSignals(TPauseSignals pauseSignals) : FPauseSignals(pauseSignals)
{
    if (WakeRead >= 0)
        throw EPlatformError("The stop signals are already being caught");
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        throw EPlatformError(SystemError("Cannot make the stop signals' pipe"));
    WakeRead = ends[0];
    WakeWrite = ends[1];

    struct sigaction stop {};
    stop.sa_handler = OnStopSignal;
    sigemptyset(&stop.sa_mask);
    // Interrupted system calls of other threads go on.
    stop.sa_flags = SA_RESTART;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGTERM, &stop, &PreviousTerm);
    ::sigaction(SIGINT, &stop, &PreviousInt);
    ::sigaction(SIGPIPE, &ignore, &PreviousPipe);
    if (FPauseSignals == TPauseSignals::Caught) {
        ::sigaction(SIGUSR1, &stop, &PreviousPause);
        ::sigaction(SIGUSR2, &stop, &PreviousContinue);
    }
}

TStopSignals::~TStopSignals()
{
    ::sigaction(SIGTERM, &PreviousTerm, nullptr);
    ::sigaction(SIGINT, &PreviousInt, nullptr);
    ::sigaction(SIGPIPE, &PreviousPipe, nullptr);
    if (FPauseSignals == TPauseSignals::Caught) {
        ::sigaction(SIGUSR1, &PreviousPause, nullptr);
        ::sigaction(SIGUSR2, &PreviousContinue, nullptr);
    }
    ::close(WakeWrite.exchange(-1));
    ::close(WakeRead);
    WakeRead = -1;
}

int TStopSignals::Wait()
{
    for (;;)
        if (const std::optional<int> signal = WaitFor(std::chrono::hours(1)))
            return *signal;
}

std::optional<int> TStopSignals::WaitFor(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        unsigned char number = 0;
        if (::read(WakeRead, &number, 1) == 1)
            return number;
        if (errno != EAGAIN && errno != EINTR)
            throw EPlatformError(SystemError("Cannot read the stop signals' pipe"));
        // Rounded up: poll never waits less than asked, so no wait ends early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd ready{WakeRead, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
            throw EPlatformError(SystemError("Cannot wait for a stop signal"));
    }
}

} // namespace platform
