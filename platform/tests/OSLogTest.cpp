#include "platform/uOSLog.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Without a system logger the test stands in for one at /dev/log and reads
// what the program sends; with a logger running the entry goes there.
TEST(OSLogTest, EntryReachesTheSystemLogWithNameAndSeverity)
{
    if (std::filesystem::exists("/dev/log"))
        GTEST_SKIP() << "a system logger owns /dev/log";
    const int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "/dev/log");
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        close(fd);
        GTEST_SKIP() << "cannot stand in for the system logger here";
    }
    timeval timeout{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    platform::WriteOSLog("CvMonitorServer", "Service failed to start", true);
    platform::WriteOSLog("CvMonitorServer", "Service started", false);

    std::vector<std::string> received;
    char buffer[2048];
    while (received.size() < 2) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        const std::string entry(buffer, static_cast<std::size_t>(n));
        if (entry.find("CvMonitorServer[") != std::string::npos)
            received.push_back(entry);
    }
    close(fd);
    unlink("/dev/log");

    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].rfind("<11>", 0), 0u) << received[0]; // user facility, error
    EXPECT_NE(received[0].find("Service failed to start"), std::string::npos);
    EXPECT_EQ(received[1].rfind("<14>", 0), 0u) << received[1]; // user facility, information
}
