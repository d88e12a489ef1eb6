#include "platform/uOSLog.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Stands in for the system logger without touching the machine's: a thread
// of the test enters a mount namespace of its own, lays a small tmpfs over
// /dev there, binds a datagram socket at /dev/log and makes the calls. The
// rest of the process and the machine keep the real /dev; the namespace goes
// with the thread. Answers the datagrams received, or sets skipReason when
// this machine does not let the test do so (it takes root).
std::vector<std::string> LoggedInPrivateDev(const std::function<void()> &calls, std::string &skipReason)
{
    std::vector<std::string> received;
    std::jthread([&] {
        const auto refuse = [&](const char *step) { skipReason = std::string(step) + ": " + std::strerror(errno); };
        if (unshare(CLONE_NEWNS) != 0)
            return refuse("a mount namespace of the test's own needs root");
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return refuse("cannot make the test's mounts private");
        if (mount("velto-test-dev", "/dev", "tmpfs", MS_NOSUID | MS_NOEXEC, "size=64k,mode=0755") != 0)
            return refuse("cannot mount a tmpfs over /dev");
        const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return refuse("socket");
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, "/dev/log");
        if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            refuse("cannot bind /dev/log");
            close(fd);
            return;
        }
        calls();
        // A datagram is queued at the socket by the time the send returns.
        char buffer[4096];
        for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
            received.emplace_back(buffer, static_cast<std::size_t>(n));
        close(fd);
    }).join();
    return received;
}

} // namespace

TEST(OSLogTest, EntryReachesTheSystemLogWithNameAndSeverity)
{
    std::string skipReason;
    const std::vector<std::string> received = LoggedInPrivateDev(
        [] {
            platform::WriteOSLog("CvMonitorServer", "Service failed to start", true);
            platform::WriteOSLog("CvMonitorServer", "Service started", false);
            platform::WriteOSLog("VeltoImporter", "100% read: %s %n", false);
        },
        skipReason);
    if (!skipReason.empty())
        GTEST_SKIP() << skipReason;

    // <facility user (1) * 8 + severity> "Mmm dd hh:mm:ss " ident[pid]: text
    const std::string pid = std::to_string(getpid());
    const auto entry = [&](int priority, const std::string &ident, const std::string &text) {
        return ::testing::MatchesRegex("<" + std::to_string(priority) + R"(>[A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} )" +
                                       ident + "\\[" + pid + "\\]: " + text);
    };
    EXPECT_THAT(received, ::testing::ElementsAre(entry(11, "CvMonitorServer", "Service failed to start"),
                                                 entry(14, "CvMonitorServer", "Service started"),
                                                 entry(14, "VeltoImporter", "100% read: %s %n")));
}

TEST(OSLogTest, EchoCopiesEntriesToStandardErrorWhileOn)
{
    std::string skipReason;
    std::string echoed;
    LoggedInPrivateDev(
        [&] {
            ::testing::internal::CaptureStderr();
            platform::WriteOSLog("CvMonitorServer", "before the echo", false);
            platform::SetOSLogEcho(true);
            platform::WriteOSLog("CvMonitorServer", "Error in reading  CvMonitorServer.ini file.", true);
            platform::SetOSLogEcho(false);
            platform::WriteOSLog("CvMonitorServer", "after the echo", false);
            echoed = ::testing::internal::GetCapturedStderr();
        },
        skipReason);
    // Standard error is the process's, not the namespace's: the echo is there
    // whether or not a logger listens.
    EXPECT_EQ(echoed, "CvMonitorServer[" + std::to_string(getpid()) +
                          "]: Error in reading  CvMonitorServer.ini file.\n");
}
