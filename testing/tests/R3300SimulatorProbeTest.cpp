/*
 * Drives the simulator's UDP probe port with a real socket. A test sets the reply through
 * SetProbeReply, sends a probe through Ask, then compares the answer and the simulator's own log
 * from Probes with what was sent. Ask hands back the local port it sent from, which lets a test
 * match a log entry to its own datagram. Replies are cut or filled with zeros to a chosen length,
 * held back, or left out.
 */
#include "testing/uR3300Simulator.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>

namespace {

// A UDP socket on 127.0.0.1 that sends one datagram to the simulator's probe
// port and waits (at most 5 s) for an answer.
std::optional<std::vector<std::uint8_t>> Ask(int port, const std::vector<std::uint8_t> &data, int &localPort,
                                             int waitMs = 5000)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    sockaddr_in local{};
    socklen_t length = sizeof local;
    // The socket is not bound by hand: the first sendto gives it a port, so its number can be read
    // only after sending.
    getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length);
    localPort = ntohs(local.sin_port);
    pollfd wait{fd, POLLIN, 0};
    std::optional<std::vector<std::uint8_t>> answer;
    if (poll(&wait, 1, waitMs) == 1) {
        std::vector<std::uint8_t> buffer(2048);
        const ssize_t got = recv(fd, buffer.data(), buffer.size(), 0);
        // A failed recv becomes an empty answer, which stays distinct from nullopt, the result
        // when nothing came in time.
        buffer.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
        answer = buffer;
    }
    close(fd);
    return answer;
}

TEST(R3300SimulatorProbe, AnswersWithTheChosenLengthAndHardwareAddressAndLogsTheProbe)
{
    TR3300Simulator simulator({.ProbePort = 0});
    ASSERT_GT(simulator.ProbePort(), 0);
    const std::vector<std::uint8_t> probe = {0x00, 0x01, 0x00, 0xF6};
    const std::vector<std::uint8_t> hardware = {0x00, 0x20, 0x4A, 0x01, 0x02, 0x03};

    struct Case {
        int length;
        // The address starts at byte 24, so a reply of 27 bytes has room for bytes 24 to 26, three
        // of the six, and one of 20 bytes has room for none.
        std::size_t hardwareBytes;  // how many of the address fit
    };
    for (const Case &c : {Case{30, 6}, Case{20, 0}, Case{27, 3}, Case{64, 6}}) {
        simulator.SetProbeReply(c.length, hardware);
        int localPort = 0;
        const auto answer = Ask(simulator.ProbePort(), probe, localPort);
        ASSERT_TRUE(answer) << c.length;
        ASSERT_EQ(answer->size(), static_cast<std::size_t>(c.length));
        for (std::size_t i = 0; i < answer->size(); ++i) {
            const bool inAddress = i >= 24 && i < 24 + c.hardwareBytes;
            EXPECT_EQ((*answer)[i], inAddress ? hardware[i - 24] : 0) << c.length << " byte " << i;
        }
        const std::vector<TR3300Probe> probes = simulator.Probes();
        ASSERT_FALSE(probes.empty());
        EXPECT_EQ(probes.back().Host, "127.0.0.1");
        EXPECT_EQ(probes.back().Port, localPort);
        EXPECT_EQ(probes.back().Data, probe);
    }

    simulator.SetProbeReply(std::nullopt);
    int localPort = 0;
    // Proving silence takes the whole wait, hence 300 ms here in place of the 5 s default.
    EXPECT_FALSE(Ask(simulator.ProbePort(), probe, localPort, 300));
    // Four answered probes and the unanswered one: a probe is logged even when no reply is set.
    EXPECT_EQ(simulator.Probes().size(), 5U);
}

TEST(R3300SimulatorProbe, AnswersLateWhenAskedTo)
{
    TR3300Simulator simulator({.ProbePort = 0});
    simulator.SetProbeReply(30, {0, 0, 0, 0, 0, 0}, 300);
    int localPort = 0;
    // Taken before the probe leaves, so the measured time covers the full 300 ms delay; only a
    // lower bound is checked.
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(Ask(simulator.ProbePort(), {0x00, 0x01, 0x00, 0xF6}, localPort));
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(300));
}

TEST(R3300SimulatorProbe, HasNoProbePortUnlessAsked)
{
    TR3300Simulator simulator;
    EXPECT_EQ(simulator.ProbePort(), 0);
}

} // namespace
