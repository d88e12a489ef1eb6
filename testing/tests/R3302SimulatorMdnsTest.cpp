/*
 * Sends mDNS queries to the simulator over plain UDP and compares the answers byte by byte. TAsker
 * sends one query and gathers what comes back in a time window, while the simulator is told
 * through SetMdnsReply what to answer and reports what it received through MdnsQueries. The window
 * lasts its full time even after a reply, which is how the tests tell one answer from two.
 * Simulators have addresses of their own, so the sender's address is checked as well.
 */
#include "testing/uR3302Simulator.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

// A DNS header with id 0 and one question, then the name _http._tcp.local as labels with their
// lengths in front, type PTR (0x0C) and class IN (1).
const std::vector<std::uint8_t> Query = {0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                         0x05, '_',  'h',  't',  't',  'p',  0x04, '_',  't',  'c',  'p',  0x05,
                                         'l',  'o',  'c',  'a',  'l',  0x00, 0x00, 0x0C, 0x00, 0x01};

// A UDP socket on 127.0.0.1 that sends one datagram to the simulator's
// address and port and collects what comes back within waitMs.
struct TAsker {
    int Fd = socket(AF_INET, SOCK_DGRAM, 0);
    int LocalPort = 0;
    // The socket lives as long as the asker, so a fresh asker can't pick up a late answer meant
    // for an earlier one.
    ~TAsker() { close(Fd); }

    void Send(const std::string &address, int port, const std::vector<std::uint8_t> &data)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET, address.c_str(), &to.sin_addr);
        sendto(Fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
        sockaddr_in local{};
        socklen_t length = sizeof local;
        // The system picks the port at the first send, so it can be asked for only now; tests
        // compare it with the port in the simulator's log.
        getsockname(Fd, reinterpret_cast<sockaddr *>(&local), &length);
        LocalPort = ntohs(local.sin_port);
    }

    // The datagrams, with their senders' addresses, arriving within waitMs.
    std::vector<std::pair<std::string, std::string>> Receive(int waitMs)
    {
        std::vector<std::pair<std::string, std::string>> got;
        // One deadline serves all datagrams: each wait gets only the time that is left, so a
        // stream of answers can't stretch the window.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd wait{Fd, POLLIN, 0};
            // The remaining time is tested before poll, because a negative timeout would make poll
            // wait without end.
            if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) != 1)
                return got;
            char buffer[2048];
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n = recvfrom(Fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &length);
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
            // Built with its length, because DNS data contains zero bytes. A failed receive is
            // kept as an empty text.
            got.emplace_back(text, std::string(buffer, n < 0 ? 0 : static_cast<std::size_t>(n)));
        }
    }
};

TEST(R3302SimulatorMdns, AnswersAQueryFromItsOwnAddressWithAPtrRecordNamingTheModelAndLogsTheQuery)
{
    TR3302Simulator simulator({.MdnsPort = 0});
    ASSERT_GT(simulator.MdnsPort(), 0);
    TAsker asker;
    asker.Send(simulator.Address(), simulator.MdnsPort(), Query);
    const auto got = asker.Receive(1000);
    ASSERT_EQ(got.size(), 1U);
    EXPECT_EQ(got[0].first, simulator.Address());
    const std::string &reply = got[0].second;
    // The label's length 0x0C is 12, the size of "R3302-000001". The four labels with their length
    // bytes take 13 + 6 + 5 + 6 = 30 bytes, and the zero that ends the name is added apart.
    const std::string target = std::string("\x0CR3302-000001\x05_http\x04_tcp\x05local", 30) + '\0';
    // Header: id 0, a response, no question, one answer.
    ASSERT_GE(reply.size(), 12U);
    EXPECT_EQ(reply.substr(0, 12), std::string("\x00\x00\x84\x00\x00\x00\x00\x01\x00\x00\x00\x00", 12));
    // The answer: _http._tcp.local, PTR, IN, TTL 120, then the instance's name.
    const std::string owner = std::string("\x05_http\x04_tcp\x05local", 17) + '\0';
    // The nine bytes are type, class, a four-byte TTL (0x78 is 120) and the high byte of the data
    // length. The low byte follows as target.size(), here 31, so this form holds only for names
    // shorter than 256 bytes.
    const std::string record =
        owner + std::string("\x00\x0C\x00\x01\x00\x00\x00\x78\x00", 9) + static_cast<char>(target.size()) + target;
    // Compares all that follows the header, so a further record or trailing bytes would fail.
    EXPECT_EQ(reply.substr(12), record);
    EXPECT_NE(reply.find("R3302"), std::string::npos);

    const auto queries = simulator.MdnsQueries();
    ASSERT_EQ(queries.size(), 1U);
    EXPECT_EQ(queries[0].Host, "127.0.0.1");
    EXPECT_EQ(queries[0].Port, asker.LocalPort);
    EXPECT_EQ(queries[0].Data, Query);
    simulator.ClearMdnsQueries();
    EXPECT_TRUE(simulator.MdnsQueries().empty());
}

TEST(R3302SimulatorMdns, AnswersWithChosenBytesCopiesAndDelayOrNotAtAll)
{
    TR3302Simulator simulator({.MdnsPort = 0});

    simulator.SetMdnsReply({.Instance = "Other-7", .Copies = 2});
    {
        TAsker asker;
        asker.Send(simulator.Address(), simulator.MdnsPort(), Query);
        const auto got = asker.Receive(500);
        ASSERT_EQ(got.size(), 2U);
        EXPECT_EQ(got[0].second, got[1].second);
        EXPECT_NE(got[0].second.find("Other-7"), std::string::npos);
        // The model name stands only in the instance name, so another instance removes it from the
        // whole reply.
        EXPECT_EQ(got[0].second.find("R3302"), std::string::npos);
    }

    // Each call replaces the whole setting: the two copies asked for above are gone, and a single
    // datagram is expected. The bytes go out as given, with the zero in the middle and no DNS
    // header.
    simulator.SetMdnsReply({.Raw = std::string("xxR3302\0yy", 10)});
    {
        TAsker asker;
        asker.Send(simulator.Address(), simulator.MdnsPort(), Query);
        const auto got = asker.Receive(500);
        ASSERT_EQ(got.size(), 1U);
        EXPECT_EQ(got[0].second, std::string("xxR3302\0yy", 10));
    }

    simulator.SetMdnsReply({.DelayMs = 600});
    {
        TAsker asker;
        asker.Send(simulator.Address(), simulator.MdnsPort(), Query);
        EXPECT_TRUE(asker.Receive(300).empty());
        // The second window opens about 300 ms after the query and runs for 2 s, so the answer due
        // at 600 ms falls inside it.
        EXPECT_EQ(asker.Receive(2000).size(), 1U);
    }

    simulator.SetMdnsReply({.Silent = true});
    {
        TAsker asker;
        asker.Send(simulator.Address(), simulator.MdnsPort(), Query);
        EXPECT_TRUE(asker.Receive(500).empty());
    }
    // One query from each block: those answered late or not at all are logged too.
    EXPECT_EQ(simulator.MdnsQueries().size(), 4U);
}

TEST(R3302SimulatorMdns, SimulatorsOnAddressesOfTheirOwnShareTheServicePort)
{
    // Both ask for the same fixed port, which works because each binds it on an address of its
    // own.
    TR3302Simulator first({.MdnsPort = 5353});
    TR3302Simulator second({.MdnsPort = 5353});
    ASSERT_EQ(first.MdnsPort(), 5353);
    ASSERT_EQ(second.MdnsPort(), 5353);
    // The first simulator keeps its default name, so the name in an answer tells which of the two
    // sent it.
    second.SetMdnsReply({.Instance = "R3302-000002"});
    for (TR3302Simulator *simulator : {&first, &second}) {
        TAsker asker;
        asker.Send(simulator->Address(), 5353, Query);
        const auto got = asker.Receive(500);
        ASSERT_EQ(got.size(), 1U);
        EXPECT_EQ(got[0].first, simulator->Address());
        EXPECT_NE(got[0].second.find(simulator == &first ? "R3302-000001" : "R3302-000002"), std::string::npos);
        // One query each shows that neither simulator received the one sent to the other.
        EXPECT_EQ(simulator->MdnsQueries().size(), 1U);
    }
}

TEST(R3302SimulatorMdns, WithoutAResponderThereIsNoPortAndControlCallsFail)
{
    TR3302Simulator simulator;
    EXPECT_EQ(simulator.MdnsPort(), 0);
    // The port number can still be read as 0, but asking for the log throws when no responder was
    // started.
    EXPECT_THROW(simulator.MdnsQueries(), ER3302Simulator);
}

}  // namespace
