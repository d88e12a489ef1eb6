#include "platform/uPlatformError.h"
#include "platform/uStopSignals.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The handler a signal has now.
void (*Disposition(int signal))(int)
{
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    return current.sa_handler;
}

} // namespace

TEST(StopSignalsTest, TermAndIntAreKeptUntilAskedForAndPipeIsIgnored)
{
    ASSERT_EQ(Disposition(SIGTERM), SIG_DFL);
    {
        platform::TStopSignals signals;
        EXPECT_THROW(platform::TStopSignals(), platform::EPlatformError) << "one object at a time";

        // Signals that arrive before anyone waits are not lost, and each is
        // answered once, in order.
        ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        ASSERT_EQ(::kill(::getpid(), SIGINT), 0);
        EXPECT_EQ(signals.WaitFor(5s), std::optional<int>(SIGTERM));
        EXPECT_EQ(signals.Wait(), SIGINT);
        const auto before = std::chrono::steady_clock::now();
        EXPECT_EQ(signals.WaitFor(50ms), std::nullopt);
        EXPECT_GE(std::chrono::steady_clock::now() - before, 50ms);

        // A peer that went away fails the write instead of ending the program.
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ::close(ends[0]);
        errno = 0;
        EXPECT_EQ(::write(ends[1], "x", 1), -1);
        EXPECT_EQ(errno, EPIPE);
        ::close(ends[1]);
    }
    EXPECT_EQ(Disposition(SIGTERM), SIG_DFL);
    EXPECT_EQ(Disposition(SIGINT), SIG_DFL);
    EXPECT_EQ(Disposition(SIGPIPE), SIG_DFL);
    // Caught again by a new object once the first has gone.
    platform::TStopSignals again;
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    EXPECT_EQ(again.WaitFor(5s), std::optional<int>(SIGTERM));
}

// A daemon that pauses on request gets SIGUSR1 and SIGUSR2 through the same
// wait, in order with the stop signals; other daemons leave them alone.
TEST(StopSignalsTest, PauseSignalsAreCaughtOnlyWhenAskedFor)
{
    ASSERT_EQ(Disposition(SIGUSR1), SIG_DFL);
    ASSERT_EQ(Disposition(SIGUSR2), SIG_DFL);
    {
        platform::TStopSignals signals;
        EXPECT_EQ(Disposition(SIGUSR1), SIG_DFL);
        EXPECT_EQ(Disposition(SIGUSR2), SIG_DFL);
    }
    {
        platform::TStopSignals signals(platform::TStopSignals::TPauseSignals::Caught);
        ASSERT_EQ(::kill(::getpid(), SIGUSR1), 0);
        ASSERT_EQ(::kill(::getpid(), SIGUSR2), 0);
        ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        EXPECT_EQ(signals.WaitFor(5s), std::optional<int>(SIGUSR1));
        EXPECT_EQ(signals.WaitFor(5s), std::optional<int>(SIGUSR2));
        EXPECT_EQ(signals.Wait(), SIGTERM);
        EXPECT_EQ(signals.WaitFor(0ms), std::nullopt);
    }
    EXPECT_EQ(Disposition(SIGUSR1), SIG_DFL);
    EXPECT_EQ(Disposition(SIGUSR2), SIG_DFL);
}
