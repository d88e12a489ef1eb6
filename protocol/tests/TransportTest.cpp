/*
 * Checks that a transport carries bytes, time-outs and endings alike, whether its two ends are
 * joined in memory or by loopback sockets. The shared tests take a function that makes a connected
 * pair, call it for a fresh one and work through TCvTransport, so they demand the same of both
 * kinds. The remaining tests need real sockets: failed connects, a write time-out, the peer
 * address and the Nagle setting.
 */
#include "protocol/tests/TransportTestSupport.h"
#include "protocol/uCvFraming.h"
#include "protocol/uCvMemoryTransport.h"
#include "protocol/uCvSocketTransport.h"
#include "protocol/uIndyCompression.h"
#include "testing/uTestSupport.h"

#include <atomic>
#include <csignal>
#include <future>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace protocol;

using namespace std::chrono_literals;

namespace {

// Member order matters: the listener must exist before the client connects to its port, and the
// connect must come before Accept. One thread can do both because the kernel completes the connect
// from the listen backlog.
struct TConnectedSockets {
    TListener Listener;
    std::unique_ptr<TCvSocketTransport> Client = TCvSocketTransport::Connect("127.0.0.1", Listener.Port(), 5s);
    std::unique_ptr<TCvSocketTransport> Server = std::make_unique<TCvSocketTransport>(Listener.Accept());
};

// The two kinds of transport pair the tests run over.
struct TPair {
    std::unique_ptr<TCvTransport> Left, Right;
    // Null for a memory pair. For sockets it keeps the listener alive, its two ends having moved
    // to Left and Right.
    std::unique_ptr<TConnectedSockets> Sockets;
};

TPair MemoryPair()
{
    auto [left, right] = TCvMemoryTransport::CreatePair();
    return {std::move(left), std::move(right), nullptr};
}

TPair SocketPair()
{
    auto sockets = std::make_unique<TConnectedSockets>();
    TPair pair{std::move(sockets->Client), std::move(sockets->Server), nullptr};
    pair.Sockets = std::move(sockets);
    return pair;
}

// The parameter is a function rather than a pair, because a pair holds unique_ptrs and cannot be
// copied, and the tests close or use up the pair they get.
class TransportTest : public testing::TestWithParam<TPair (*)()> {};

TEST_P(TransportTest, FramedTextsAndPacketsCrossInBothDirections)
{
    TPair pair = GetParam()();
    PutDataP(*pair.Left, "#VERIFY:DOMAIN");
    EXPECT_EQ(GetDataP(*pair.Right, CvMaxLoginText), "#VERIFY:DOMAIN");
    TIndyCompression right(*pair.Right), left(*pair.Left);
    std::string packet(300000, 'x');
    for (std::size_t i = 0; i < packet.size(); i += 7)
        packet[i] = static_cast<char>(i);
    // Large enough to fill the socket buffers: the reader must run alongside.
    std::thread sender([&] { right.TransmitPacketExZip(packet); });
    std::string received;
    left.ReceivePacketExUnZip(received);
    sender.join();
    EXPECT_EQ(received, packet);
}

// Three of the six bytes are there when the time runs out. They must stay for the next read, which
// then gets "abcdef" in one piece.
TEST_P(TransportTest, ReadThatTimesOutTakesNothing)
{
    TPair pair = GetParam()();
    pair.Right->SetReadTimeout(30ms);
    pair.Left->Write("abc");
    char bytes[6] = {};
    EXPECT_THROW(pair.Right->Read(bytes, 6), ECvReadTimeout);
    pair.Left->Write("def");
    pair.Right->Read(bytes, 6);
    EXPECT_EQ(std::string(bytes, 6), "abcdef");
}

TEST_P(TransportTest, CloseFromAnotherThreadEndsABlockedRead)
{
    TPair pair = GetParam()();
    std::promise<std::string> outcome;
    // Tells the test which thread to watch. Without it Close could come before Read, and no
    // blocked call would be tested.
    std::atomic<pid_t> readerThread{0};
    std::thread reader([&] {
        readerThread = ::gettid();
        char byte;
        try {
            pair.Right->Read(&byte, 1);
            outcome.set_value("read");
        } catch (const ECvConnectionClosed &) {
            outcome.set_value("closed");
        } catch (const std::exception &e) {
            outcome.set_value(e.what());
        }
    });
    // Close only once the reader waits inside Read.
    ASSERT_TRUE(WaitFor([&] { return readerThread != 0 && Sleeping(readerThread); }));
    pair.Right->Close();
    auto result = outcome.get_future();
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(result.get(), "closed");
    reader.join();
    EXPECT_THROW(pair.Right->Write("x"), ECvConnectionClosed);
}

TEST_P(TransportTest, PeerThatEndsIsSeenByReadsAndWrites)
{
    // A write to a peer that is gone must raise, not kill the process.
    const auto previous = std::signal(SIGPIPE, SIG_DFL);
    TPair pair = GetParam()();
    // Bytes written before the close must still arrive; only the read after them reports the end.
    pair.Left->Write("last");
    pair.Left->Close();
    pair.Sockets.reset();
    pair.Left.reset();
    char bytes[4];
    pair.Right->Read(bytes, 4);
    EXPECT_EQ(std::string(bytes, 4), "last");
    EXPECT_THROW(pair.Right->Read(bytes, 1), ECvConnectionClosed);
    // Over sockets the first writes can still succeed, as the kernel may take them before it
    // learns that the peer is gone, so the test writes up to 100 times.
    EXPECT_THROW(
        {
            for (int i = 0; i < 100; ++i)
                pair.Right->Write(std::string(65536, 'w'));
        },
        ECvNetworkError);
    std::signal(SIGPIPE, previous);
}

// Unread bytes make PeerGone true as well. After "abc" it is true, with "bc" left it is still
// true, and once all three are read it is false again.
TEST_P(TransportTest, PeerGoneTellsWithoutWaitingAnEndedOrOutOfStepStream)
{
    TPair pair = GetParam()();
    EXPECT_FALSE(pair.Left->PeerGone());
    // Bytes nobody asked for, also when some of them were read already.
    pair.Right->Write("abc");
    EXPECT_TRUE(WaitFor([&] { return pair.Left->PeerGone(); }));
    char bytes[3];
    pair.Left->Read(bytes, 1);
    EXPECT_TRUE(pair.Left->PeerGone());
    pair.Left->Read(bytes, 2);
    EXPECT_FALSE(pair.Left->PeerGone());
    // The peer's end, and this end's own close.
    pair.Right->Close();
    pair.Sockets.reset();
    pair.Right.reset();
    EXPECT_TRUE(WaitFor([&] { return pair.Left->PeerGone(); }));
    TPair open = GetParam()();
    open.Left->Close();
    EXPECT_TRUE(open.Left->PeerGone());
}

INSTANTIATE_TEST_SUITE_P(Memory, TransportTest, testing::Values(&MemoryPair));
INSTANTIATE_TEST_SUITE_P(Socket, TransportTest, testing::Values(&SocketPair));

TEST(SocketTransport, ConnectFailuresAreNetworkErrors)
{
    int port;
    {
        // Gone at the end of the block, which leaves a port number with nobody listening on it.
        TListener gone;
        port = gone.Port();
    }
    EXPECT_THROW(TCvSocketTransport::Connect("127.0.0.1", port, 2s), ECvNetworkError);
    EXPECT_THROW(TCvSocketTransport::Connect("no-such-host.invalid", 80, 2s), ECvNetworkError);
}

TEST(SocketTransport, AWriteToAPeerThatStopsReadingTimesOut)
{
    TConnectedSockets sockets;
    sockets.Server->SetWriteTimeout(300ms);
    // Without the time-out the writes would block for ever: this ends them.
    std::promise<void> done;
    // Closes the socket after 10 s if the writes are still going on, which turns a hang into
    // ECvConnectionClosed and so into a failure.
    std::thread closer([&, finished = done.get_future()] {
        if (finished.wait_for(10s) == std::future_status::timeout)
            sockets.Server->Close();
    });
    try {
        // Far more than both sockets' buffers hold.
        for (int i = 0; i < 4096; ++i)
            sockets.Server->Write(std::string(65536, 'w'));
        ADD_FAILURE() << "256 MiB went to a peer that reads nothing";
    } catch (const ECvConnectionClosed &) {
        ADD_FAILURE() << "the writes went on until the connection was closed";
    } catch (const ECvNetworkError &e) {
        EXPECT_NE(std::string(e.what()).find("within the write time-out"), std::string::npos) << e.what();
    }
    // Must come before the join, or the closer would sit out its 10 s.
    done.set_value();
    closer.join();
}

TEST(SocketTransport, KnowsItsPeerAndSwitchesNagleOff)
{
    TConnectedSockets sockets;
    EXPECT_EQ(sockets.Server->PeerAddress(), "127.0.0.1");
    EXPECT_EQ(sockets.Client->PeerAddress(), "127.0.0.1");
    sockets.Server->SetNoDelay();
    int on = 0;
    socklen_t length = sizeof on;
    ASSERT_EQ(::getsockopt(sockets.Server->Handle(), IPPROTO_TCP, TCP_NODELAY, &on, &length), 0);
    EXPECT_NE(on, 0);
}

} // namespace
