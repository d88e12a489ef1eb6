// TLS-SRP transports against each other on loopback: the login through the
// handshake, the protocol versions, the byte stream, and ending it.

#include "protocol/uTlsSrpClientTransport.h"
#include "protocol/uTlsSrpServerTransport.h"

#include "KroShare/uKroChallenge.h"
#include "protocol/tests/TlsSrpLoopback.h"
#include "testing/uStalledListener.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

using namespace kroshare;
using namespace protocol;

using namespace std::chrono_literals;

namespace {

class TFixedSource : public ISrpVerifierSource {
public:
    explicit TFixedSource(const std::vector<TSrpAccount> &accounts)
        : FSet(std::make_shared<const TSrpVerifierSet>(accounts))
    {
    }
    std::shared_ptr<const TSrpVerifierSet> CurrentSet() override { return FSet; }
    void LoginFailed() override { ++Failures; }
    std::atomic<int> Failures{0};

private:
    std::shared_ptr<const TSrpVerifierSet> FSet;
};

const std::vector<TSrpAccount> Accounts = {
    {"ALICE", GetPasswordHash("ALICE", "secret")},
    {"JÖRG", GetPasswordHash("JÖRG", "geheim")},
    {"ŁUKASZ", GetPasswordHash("ŁUKASZ", "hasło")},
};

TEST(TlsSrpTransportTest, LoginThroughTheHandshake)
{
    struct TCase {
        const char *Login;
        std::string Hash; // the client's
        const char *ServerError; // empty: logged in
        const char *ClientError;
        const char *ClientUserName;
    };
    const TCase cases[] = {
        {"ALICE", GetPasswordHash("ALICE", "secret"), "", "", "ALICE"},
        // The client upper-cases what the user typed; the hash is of the
        // upper-case name, as the client computes it.
        {"alice", GetPasswordHash("ALICE", "secret"), "", "", "ALICE"},
        // Windows-1252 on the wire, UTF-8 on either side.
        {"jÖrg", GetPasswordHash("JÖRG", "geheim"), "", "", "JÖRG"},
        // A letter that Windows-1252 lacks travels as "?" from both sides.
        {"Łukasz", GetPasswordHash("ŁUKASZ", "hasło"), "", "", "?UKASZ"},
        {"ALICE", GetPasswordHash("ALICE", "guess"), "wrong password for user \"ALICE\"", "wrong password", "ALICE"},
        {"BOB", GetPasswordHash("BOB", "secret"), "unknown user \"BOB\"", "unknown user", "BOB"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Login) + " " + c.ServerError);
        TFixedSource source(Accounts);
        const TPair pair = Connect(source, c.Login, c.Hash);
        EXPECT_EQ(pair.Server->ClientUserName(), c.ClientUserName);
        if (std::string(c.ServerError).empty()) {
            EXPECT_EQ(pair.ServerError, "");
            EXPECT_EQ(pair.ClientError, "");
            EXPECT_EQ(source.Failures, 0);
        } else {
            EXPECT_NE(pair.ServerError.find(c.ServerError), std::string::npos) << pair.ServerError;
            EXPECT_NE(pair.ClientError.find(c.ClientError), std::string::npos) << pair.ClientError;
            // A refusal is told apart from a failed connect.
            EXPECT_EQ(pair.ClientErrorClass, "ECvHandshakeRefused");
            EXPECT_EQ(source.Failures, 1);
        }
    }
}

TEST(TlsSrpTransportTest, LoginNameLengths)
{
    // The SRP user name extension holds 1 to 255 bytes.
    const std::string longest(255, 'A');
    TFixedSource source({{longest, GetPasswordHash(longest, "pw")}});
    const TPair pair = Connect(source, longest, GetPasswordHash(longest, "pw"));
    EXPECT_EQ(pair.ServerError + pair.ClientError, "");
    EXPECT_EQ(pair.Server->ClientUserName(), longest);
    for (const std::string &refused : {std::string(), longest + "A"}) {
        SCOPED_TRACE(refused.size());
        EXPECT_THROW(TTlsSrpClientTransport({}, refused, GetPasswordHash(refused, "pw")), ECvNetworkError);
    }
}

TEST(TlsSrpTransportTest, ProtocolVersions)
{
    using enum TTlsVersion;
    struct TCase {
        TTlsVersion ServerLowest;
        TTlsVersion ClientLowest, ClientHighest;
        bool LoggedIn;
    };
    const TCase cases[] = {
        {Tls12, Tls11, Tls11, false}, // the default refuses an old peer
        {Tls12, Tls10, Tls12, true},  // and serves a peer that also speaks 1.2 in 1.2
        {Tls11, Tls11, Tls11, true},
        {Tls11, Tls10, Tls10, false},
        {Tls10, Tls10, Tls10, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ServerLowest) * 100 + static_cast<int>(c.ClientLowest) * 10 +
                     static_cast<int>(c.ClientHighest));
        TFixedSource source(Accounts);
        const TPair pair = Connect(source, "ALICE", GetPasswordHash("ALICE", "secret"), {.LowestVersion = c.ServerLowest},
                                   {.LowestVersion = c.ClientLowest, .HighestVersion = c.ClientHighest});
        EXPECT_EQ(pair.ServerError.empty(), c.LoggedIn) << pair.ServerError;
        EXPECT_EQ(pair.ClientError.empty(), c.LoggedIn) << pair.ClientError;
        // A version refusal is no failed login: the accounts are not reloaded for it.
        EXPECT_EQ(source.Failures, 0);
    }
    EXPECT_THROW(TTlsSrpServerContext({.LowestVersion = Tls12, .HighestVersion = Tls11}), std::invalid_argument);
}

class TlsSrpConnectedTest : public testing::Test {
protected:
    void SetUp() override
    {
        Pair = Connect(Source, "ALICE", GetPasswordHash("ALICE", "secret"));
        ASSERT_EQ(Pair.ServerError + Pair.ClientError, "");
        Pair.Server->SetNoDelay();
        Pair.Client->SetNoDelay();
    }

    TTlsSrpServerTransport &Server() { return *Pair.Server; }
    TTlsSrpClientTransport &Client() { return *Pair.Client; }

    TFixedSource Source{Accounts};
    TPair Pair;
};

std::string ReadString(TCvTransport &transport, std::size_t count)
{
    std::string bytes(count, '\0');
    transport.Read(bytes.data(), count);
    return bytes;
}

TEST_F(TlsSrpConnectedTest, BytesTravelBothWays)
{
    EXPECT_EQ(Server().PeerAddress(), "127.0.0.1");
    EXPECT_EQ(Client().PeerAddress(), "127.0.0.1");
    // More than one TLS record each way, every byte value, while the other
    // side writes its own.
    std::string up(100'000, '\0'), down(70'001, '\0');
    for (std::size_t i = 0; i < up.size(); ++i)
        up[i] = static_cast<char>(i * 7);
    for (std::size_t i = 0; i < down.size(); ++i)
        down[i] = static_cast<char>(i * 13);
    auto server = std::async(std::launch::async, [&] {
        Server().Write(down);
        return ReadString(Server(), up.size());
    });
    Client().Write(up);
    EXPECT_EQ(ReadString(Client(), down.size()), down);
    EXPECT_EQ(server.get(), up);
    // Small reads of what arrived in one write.
    Server().Write("abcdef");
    EXPECT_EQ(ReadString(Client(), 1), "a");
    EXPECT_EQ(ReadString(Client(), 5), "bcdef");
    // Reads across the records of two writes.
    Server().Write("ghi");
    Server().Write("jklm");
    EXPECT_EQ(ReadString(Client(), 5), "ghijk");
    EXPECT_EQ(ReadString(Client(), 2), "lm");
}

// Runs the call on a thread of its own and returns once that thread sleeps
// in the system, which the call does only where it waits.
std::future<void> StartBlocked(std::function<void()> call)
{
    std::atomic<pid_t> thread{0};
    auto running = std::async(std::launch::async, [&thread, call = std::move(call)] {
        thread = static_cast<pid_t>(::syscall(SYS_gettid));
        call();
    });
    while (thread == 0 || !Sleeping(thread))
        std::this_thread::yield();
    return running;
}

TEST_F(TlsSrpConnectedTest, CloseFromAnotherThreadEndsABlockedCall)
{
    struct TCase {
        const char *Name;
        std::function<void(TCvTransport &)> Call;
    };
    const TCase cases[] = {
        {"Read", [](TCvTransport &client) { ReadString(client, 1); }},
        // The server reads nothing, so the buffers fill and the write waits.
        {"Write", [](TCvTransport &client) { client.Write(std::string(64 << 20, 'x')); }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        auto blocked = StartBlocked([&] { c.Call(Client()); });
        Client().Close();
        EXPECT_THROW(blocked.get(), ECvConnectionClosed);
        // The peer learns of it after what had arrived, and every later call
        // fails alike.
        EXPECT_THROW(for (;;) ReadString(Server(), 1 << 16), ECvConnectionClosed);
        EXPECT_THROW(Client().Write("x"), ECvConnectionClosed);
        Client().Close();
    }
}

TEST_F(TlsSrpConnectedTest, ReadTimeOut)
{
    Client().SetReadTimeout(50ms);
    EXPECT_THROW(ReadString(Client(), 1), ECvReadTimeout);
    // The stream goes on: what arrives later is read.
    Server().Write("z");
    EXPECT_EQ(ReadString(Client(), 1), "z");
    // A read that times out part-way takes nothing: the bytes that came wait
    // for the next read, which keeps the stream in step.
    Server().Write("abc");
    EXPECT_THROW(ReadString(Client(), 6), ECvReadTimeout);
    Server().Write("def");
    EXPECT_EQ(ReadString(Client(), 6), "abcdef");
}

TEST_F(TlsSrpConnectedTest, PeerVanishingMidReadEndsTheStream)
{
    Server().Write(std::string(50, 'h'));
    Pair.Server.reset();
    EXPECT_THROW(ReadString(Client(), 100), ECvConnectionClosed);
    // Writing on into the gone peer fails the call; it never raises SIGPIPE,
    // which would end this process.
    EXPECT_THROW(
        for (int i = 0; i < 1000; ++i) Client().Write(std::string(1000, 'w')), ECvConnectionClosed);
}

TEST_F(TlsSrpConnectedTest, PeerGoneSeesRecordsAndTheEndUnderTls)
{
    EXPECT_FALSE(Client().PeerGone());
    Server().Write("abc");
    EXPECT_TRUE(WaitFor([&] { return Client().PeerGone(); }));
    EXPECT_EQ(ReadString(Client(), 1), "a");
    // The rest of the record waits decrypted.
    EXPECT_TRUE(Client().PeerGone());
    EXPECT_EQ(ReadString(Client(), 2), "bc");
    EXPECT_FALSE(Client().PeerGone());
    Pair.Server.reset();
    EXPECT_TRUE(WaitFor([&] { return Client().PeerGone(); }));
    Client().Close();
    EXPECT_TRUE(Client().PeerGone());
}

TEST(TlsSrpTransportTest, HandshakeEnds)
{
    TFixedSource source(Accounts);
    TListener listener;
    // A peer that connects and says nothing.
    const auto connectSilently = [&] {
        const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(listener.Port()));
        if (::connect(silent, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot connect");
        return silent;
    };
    const int first = connectSilently();
    {
        SCOPED_TRACE("by the handshake time-out");
        const TTlsSrpServerContext context({.HandshakeTimeout = 100ms});
        TTlsSrpServerTransport server(listener.Accept(), context, source);
        try {
            server.Handshake();
            ADD_FAILURE() << "handshake passed";
        } catch (const ECvNetworkError &e) {
            EXPECT_NE(std::string(e.what()).find("timed out"), std::string::npos) << e.what();
        }
    }
    const int second = connectSilently();
    {
        SCOPED_TRACE("by Close from another thread");
        const TTlsSrpServerContext context({.HandshakeTimeout = 60s});
        TTlsSrpServerTransport server(listener.Accept(), context, source);
        auto handshake = StartBlocked([&] { server.Handshake(); });
        server.Close();
        EXPECT_THROW(handshake.get(), ECvConnectionClosed);
    }
    ::close(first);
    ::close(second);
    EXPECT_EQ(source.Failures, 0);
}

TEST(TlsSrpTransportTest, ConnectFailures)
{
    const std::string hash = GetPasswordHash("ALICE", "secret");
    {
        SCOPED_TRACE("nobody listening");
        int port = 0;
        {
            TListener closed;
            port = closed.Port();
        }
        TTlsSrpClientTransport client({}, "ALICE", hash);
        try {
            client.Connect("127.0.0.1", port, 5s);
            ADD_FAILURE() << "connected";
        } catch (const ECvNetworkError &e) {
            EXPECT_NE(std::string(e.what()).find("Cannot connect to 127.0.0.1:"), std::string::npos) << e.what();
            EXPECT_STREQ(e.ClassName(), "ECvNetworkError");
        }
    }
    {
        SCOPED_TRACE("a connect that never completes");
        TStalledListener stalled;
        TTlsSrpClientTransport client({}, "ALICE", hash);
        const auto start = std::chrono::steady_clock::now();
        try {
            client.Connect("127.0.0.1", stalled.Port(), 200ms);
            ADD_FAILURE() << "connected";
        } catch (const ECvNetworkError &e) {
            EXPECT_NE(std::string(e.what()).find("timed out"), std::string::npos) << e.what();
            EXPECT_STREQ(e.ClassName(), "ECvNetworkError");
        }
        EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
    }
    {
        SCOPED_TRACE("closed while connecting");
        TStalledListener stalled;
        TTlsSrpClientTransport client({}, "ALICE", hash);
        auto connect = StartBlocked([&] { client.Connect("127.0.0.1", stalled.Port(), 60s); });
        client.Close();
        EXPECT_THROW(connect.get(), ECvConnectionClosed);
    }
}

} // namespace
