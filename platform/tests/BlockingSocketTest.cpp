/*
 * Runs a blocking socket against loopback peers, each given a function that handles the accepted
 * connection, and checks transfer, time limits, closing, aborting and thread use. Silent peers
 * share one flag object by reference; a test sets the flag last, so that their handlers can return
 * before the peers are destroyed. Errors are compared as one string of code and text, and
 * /proc/self/task tells whether a thread sleeps and how many there are.
 */
#include "platform/uBlockingSocket.h"
#include "platform/uOSThread.h"
#include "testing/uLoopbackPeer.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using std::chrono::steady_clock;

using TPeer = TLoopbackPeer;

// The peer keeps the connection open, silent, until the test has finished.
struct TSilence {
    // Atomic because the test sets it while handlers poll it. That also makes the struct
    // uncopyable, so peers receive it through std::ref and one flag releases them together.
    std::atomic<bool> Done{false};
    void operator()(int) const
    {
        WaitFor([this] { return Done.load(); });
    }
};

std::string ErrorOfReceive(platform::TBlockingSocket &socket)
{
    try {
        socket.Receive();
    } catch (const platform::ESocketError &e) {
        return std::to_string(e.Code()) + " " + e.what();
    }
    return "no error";
}

// Whether the thread sleeps in the kernel.
bool Sleeping(int thread)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The name in parentheses may itself hold spaces or ')', so the last ')' is the one that ends
    // it: in "12 (a) b) S 1" the state is two characters further on.
    const auto end = text.rfind(')');
    return end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'S';
}

// The process's threads.
int ThreadCount()
{
    int count = 0;
    for ([[maybe_unused]] const auto &task : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

} // namespace

TEST(BlockingSocket, CarriesBytesBothWays)
{
    TPeer peer([](int client) {
        char buffer[16];
        const ssize_t count = ::recv(client, buffer, sizeof buffer, 0);
        if (count > 0)
            ::send(client, buffer, static_cast<std::size_t>(count), MSG_NOSIGNAL);
    });
    platform::TBlockingSocket socket;
    socket.Connect("127.0.0.1", peer.Port(), 2s);
    socket.SendString(":F703\r\n");
    std::string received;
    // A stream may deliver the seven bytes in pieces, so they are gathered until the count is
    // reached.
    while (received.size() < 7)
        received += socket.Receive();
    EXPECT_EQ(received, ":F703\r\n");
}

TEST(BlockingSocket, AReceiveEndsAtItsTimeLimitOrWhenThePeerCloses)
{
    {
        TSilence silence;
        TPeer peer(std::ref(silence));
        platform::TBlockingSocket socket;
        socket.SetTimeout(200ms);
        socket.Connect("127.0.0.1", peer.Port(), 2s);
        const auto start = steady_clock::now();
        EXPECT_EQ(ErrorOfReceive(socket), "10060 Connection timed out");
        EXPECT_GE(steady_clock::now() - start, 190ms);
        EXPECT_LT(steady_clock::now() - start, 2s);
        silence.Done = true;
    }
    // This handler returns at once, which ends the connection without a byte sent.
    TPeer peer([](int) {});
    platform::TBlockingSocket socket;
    socket.Connect("127.0.0.1", peer.Port(), 2s);
    EXPECT_EQ(ErrorOfReceive(socket), "10054 End of file");
}

// The stuck-exchange guard of the controller link aborts from another thread.
TEST(BlockingSocket, AbortEndsTheReceiveInProgressOrTheNextAtOnce)
{
    TSilence silence;
    TPeer peer(std::ref(silence));
    platform::TBlockingSocket socket;
    socket.SetTimeout(20s);
    socket.Connect("127.0.0.1", peer.Port(), 2s);

    std::atomic<int> receiver{0};
    std::string error;
    const auto start = steady_clock::now();
    std::thread thread([&] {
        receiver = platform::CurrentThreadId();
        error = ErrorOfReceive(socket);
    });
    // The id is stored before Receive is entered, so only the sleeping state shows that the abort
    // will meet a receive in progress.
    ASSERT_TRUE(WaitFor([&] { return receiver != 0 && Sleeping(receiver); }));
    socket.Abort();
    thread.join();
    EXPECT_EQ(error, "125 Operation canceled");
    // Well under the 20 s receive limit, so a timeout cannot pass for an abort.
    EXPECT_LT(steady_clock::now() - start, 10s);
    EXPECT_THROW(socket.SendString("x"), platform::ESocketError) << "the connection is shut down";

    // An abort while nothing is in progress ends the next operation.
    TPeer second(std::ref(silence));
    socket.Connect("127.0.0.1", second.Port(), 2s);
    socket.Abort();
    EXPECT_EQ(ErrorOfReceive(socket), "125 Operation canceled");
    silence.Done = true;
}

// A server holds a socket per controller: a connection must not cost a
// thread, whether its peer is given by address or by name.
TEST(BlockingSocket, ConnectionsStartNoThreads)
{
    constexpr int Count = 20;
    TSilence silence;
    // A list builds peers in place and never moves them.
    std::list<TPeer> peers;
    for (int i = 0; i < Count; ++i)
        peers.emplace_back(std::ref(silence));
    // Counted once the peers exist, so that threads of theirs are not charged to the sockets.
    const int before = ThreadCount();

    std::vector<std::unique_ptr<platform::TBlockingSocket>> sockets;
    int i = 0;
    for (const TPeer &peer : peers) {
        auto &socket = sockets.emplace_back(std::make_unique<platform::TBlockingSocket>());
        socket->Connect(i++ % 2 == 0 ? "127.0.0.1" : "localhost", peer.Port(), 2s);
        EXPECT_GE(socket->Handle(), 0);
    }
    EXPECT_EQ(ThreadCount(), before) << Count << " sockets connected";
    silence.Done = true;
}
