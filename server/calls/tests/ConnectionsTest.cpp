/*
 * Runs call servers on loopback addresses and checks how they count, limit and drop connections,
 * and when their hooks run. Server threads do that work, so the tests wait for a connection count,
 * a hook or a closed socket before they compare anything. Peers that connect and stay silent stand
 * for clients in the handshake, while LogIn gives a client that has passed it. The last test needs
 * no server: it checks how settings become call server options.
 */
#include "server/calls/tests/CallServerFixture.h"
#include "server/calls/tests/HostilePeers.h"
#include "server/engine/tests/OwnSettings.h"
#include "server/settings/uServerParameters.h"
#include "testing/uLoopbackAddress.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using namespace server;

namespace {

// The hooks that ran, in order; they run on the connections' threads.
class THookRecord {
public:
    // The hooks keep a pointer to this record, so it must outlive the server; the tests declare it
    // first, which destroys it last. They also install the hooks before the server is made active,
    // so that no arrival is missed.
    void Install(TCVRemoteProcManager &server, bool beforeFirst = true)
    {
        if (beforeFirst)
            server.SetOnBeforeFirstClientConnect([this](TCVRemoteProcManager &) { Add("first"); });
        server.SetOnOtherClientConnect([this](TCVRemoteProcManager &) { Add("other"); });
        server.SetOnAfterLastClientDisconnect([this](TCVRemoteProcManager &) { Add("last"); });
    }

    // Waits until that many hooks ran, then answers them.
    std::vector<std::string> WaitFor(std::size_t count)
    {
        std::unique_lock guard(FLock);
        // After ten seconds the wait gives up and the hooks so far are returned, so a missing hook
        // shows as a failed comparison and not as a hang.
        FChanged.wait_for(guard, std::chrono::seconds(10), [&] { return FRan.size() >= count; });
        return FRan;
    }

private:
    void Add(const char *hook)
    {
        std::lock_guard guard(FLock);
        FRan.push_back(hook);
        FChanged.notify_all();
    }

    // Guards FRan, which connection threads append to while the test thread reads it.
    std::mutex FLock;
    std::condition_variable FChanged;
    std::vector<std::string> FRan;
};

class Connections : protected OwnSettings, public CallServerFixture {
protected:
    // Bases are built in the order they are listed, so the settings exist by the time the call
    // server fixture receives them.
    Connections() : CallServerFixture(FSettings) {}

    using TRan = std::vector<std::string>;

    // Added with a capital letter but logged in as "operator", so these logins also rely on names
    // matching in any case.
    TTestUser FUser = AddUser("Operator", "User", "0per-at0r");
    TTestUser FAdmin = AddUser("Chief", "Admin", "Ch1ef-pw");

    // Peers that connect and wait are kept while the test looks.
    static TCallServerOptions PatientOptions()
    {
        TCallServerOptions options = LoopbackOptions();
        options.HandshakeTimeout = std::chrono::seconds(120);
        return options;
    }
};

TEST_F(Connections, HooksTellTheFirstConnectionFromOthersAndTheEndOfTheLast)
{
    THookRecord hooks;
    TCvVeltoBORemoteProcManager server(FServices, LoopbackOptions(), FCache);
    hooks.Install(server);
    server.SetActive(true);

    auto calls = LogIn(server, "operator", FUser.Password);
    EXPECT_EQ(hooks.WaitFor(1), TRan({"first"}));
    // A notification connection counts as a connection.
    auto notifications = LogIn(server, "operator", FUser.Password, true);
    EXPECT_EQ(hooks.WaitFor(2), TRan({"first", "other"}));
    calls->Abort();
    // Abort acts on the client's side and the server notices later. Waiting here lets the first
    // connection end while the other is still counted, which must run no hook.
    ASSERT_TRUE(server.WaitForConnectionCount(1, Limit));
    notifications->Abort();
    EXPECT_EQ(hooks.WaitFor(3), TRan({"first", "other", "last"}));
    // The next arrival is the first again only when no connection is left, so the count must be
    // back at 0 before it comes.
    ASSERT_TRUE(server.WaitForConnectionCount(0, Limit));

    // A connection that does not log in runs the hook of its arrival only.
    {
        auto transport = Tls(server, "operator", FUser.Hash());
        PutDataP(*transport, "#HELLO");
        // The transport is still open here, so the count falls because the server ends the
        // connection.
        ASSERT_TRUE(server.WaitForConnectionCount(0, Limit));
    }
    EXPECT_EQ(hooks.WaitFor(4), TRan({"first", "other", "last", "first"}));
    auto again = LogIn(server, "operator", FUser.Password);
    again->Abort();
    // The whole list is compared, so a "last" run for the connection that never logged in would
    // show up here, even a late one.
    EXPECT_EQ(hooks.WaitFor(6), TRan({"first", "other", "last", "first", "first", "last"}));
}

TEST_F(Connections, WithoutTheFirstHookTheOtherHookDoesNotRun)
{
    THookRecord hooks;
    TCvVeltoBORemoteProcManager server(FServices, LoopbackOptions(), FCache);
    hooks.Install(server, false);
    server.SetActive(true);
    auto first = LogIn(server, "operator", FUser.Password);
    auto second = LogIn(server, "operator", FUser.Password);
    first->Abort();
    second->Abort();
    // One hook is enough to wait for: an "other" from the second login would stand before "last"
    // in the record.
    EXPECT_EQ(hooks.WaitFor(1), TRan({"last"}));
}

TEST_F(Connections, TheCapCountsLoggedInConnectionsAndKeepsOneMoreForAnAdministrator)
{
    TCallServerOptions options = PatientOptions();
    options.MaxConnections = 2;
    TCvVeltoBORemoteProcManager server(FServices, options, FCache);
    server.SetActive(true);
    // Connections that have not logged in take no place under the cap.
    std::vector<std::unique_ptr<TSilentPeer>> silent;
    for (int i = 0; i < 4; ++i)
        silent.push_back(std::make_unique<TSilentPeer>("127.0.0.1", server.BoundPort()));
    // These four stay connected to the end of the test and are part of each count below: 4 silent
    // and 2 users make 6, the administrator 7.
    ASSERT_TRUE(server.WaitForConnectionCount(4, Limit));
    auto first = LogIn(server, "operator", FUser.Password);
    auto second = LogIn(server, "operator", FUser.Password);

    // A user's login beyond the cap is refused, and says why.
    try {
        LogIn(server, "operator", FUser.Password);
        ADD_FAILURE() << "a third login passed";
    } catch (const ECvLoginRefused &e) {
        EXPECT_EQ(e.Message(), "The server has the most connections allowed at once");
    }
    // Looked up before the administrator logs in, so the single line found belongs to the user's
    // refusal.
    const auto refused = TLogCapture::Containing("refused: 2 connections already, the most allowed at once");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].Level, kltNormal);

    // An administrator gets the one place kept back, and no more.
    auto admin = LogIn(server, "chief", FAdmin.Password);
    EXPECT_THROW(LogIn(server, "chief", FAdmin.Password), ECvLoginRefused);
    // The refused connections end on their server threads after the refusal.
    EXPECT_TRUE(server.WaitForConnectionCount(7, Limit)) << server.ConnectionCount();

    second->Abort();
    admin->Abort();
    // Left are the 4 silent peers and the first user. One of the two places is free again, so an
    // ordinary login must pass.
    ASSERT_TRUE(server.WaitForConnectionCount(5, Limit));
    EXPECT_NO_THROW(LogIn(server, "operator", FUser.Password));
}

TEST_F(Connections, AnAddressMayHoldOnlyAFewConnectionsThatHaveNotLoggedIn)
{
    TCallServerOptions options = PatientOptions();
    options.MaxHandshakesPerAddress = 3;
    TCvVeltoBORemoteProcManager server(FServices, options, FCache);
    server.SetActive(true);
    TLoopbackAddress elsewhere({});
    std::vector<std::unique_ptr<TSilentPeer>> silent;
    // The first three fill the address's share; the fourth and fifth must be closed by the server.
    for (int i = 0; i < 5; ++i)
        silent.push_back(std::make_unique<TSilentPeer>(elsewhere.Text(), server.BoundPort()));
    EXPECT_TRUE(silent[3]->ClosedByServer(Limit));
    EXPECT_TRUE(silent[4]->ClosedByServer(Limit));
    // That something does not happen can only be watched for a while, so each peer gets a short
    // wait.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(silent[i]->ClosedByServer(std::chrono::milliseconds(100))) << i;
    EXPECT_EQ(server.ConnectionCount(), 3u);
    EXPECT_EQ(TLogCapture::Containing(elsewhere.Text() +
                                      " refused: 3 connections of that address are logging in already")
                  .size(),
              2u);

    // Other addresses come in; a login leaves its address's share.
    auto first = LogIn(server, "operator", FUser.Password);
    std::vector<std::unique_ptr<TSilentPeer>> local;
    // The login from this address no longer counts as a handshake, so three silent peers still
    // fit. The total is 3 from elsewhere, 1 logged in and 3 local, 7 in all; the fourth local peer
    // is closed.
    for (int i = 0; i < 3; ++i)
        local.push_back(std::make_unique<TSilentPeer>("127.0.0.1", server.BoundPort()));
    ASSERT_TRUE(server.WaitForConnectionCount(7, Limit));
    EXPECT_TRUE(std::make_unique<TSilentPeer>("127.0.0.1", server.BoundPort())->ClosedByServer(Limit));
}

TEST_F(Connections, PeersInTheHandshakeHoldNoDatabaseAttachment)
{
    TCvVeltoBORemoteProcManager server(FServices, PatientOptions(), FCache);
    server.SetActive(true);
    // Asks the database's own monitoring table how many attachments it has, leaving out those of
    // the system.
    const auto attachments = [] {
        TKroItemAccessLock access;
        return access->ExecSQLAggregate("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0", {})
            .AsInteger();
    };
    // Taken with the server already active, so attachments made at its start are not put down to
    // the peers.
    const int before = attachments();
    TLoopbackAddress elsewhere({});
    std::vector<std::unique_ptr<TSilentPeer>> silent;
    for (int i = 0; i < 8; ++i)
        silent.push_back(std::make_unique<TSilentPeer>(elsewhere.Text(), server.BoundPort()));
    ASSERT_TRUE(server.WaitForConnectionCount(8, Limit));
    // Long enough for eight threads to attach, were they to.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // One attachment more is tolerated, but one for each of the eight peers would be far above
    // that.
    EXPECT_LE(attachments(), before + 1);
    // A login has one.
    auto client = LogIn(server, "operator", FUser.Password);
    // Compared exactly, unlike above: the silent peers are still connected, and the login alone
    // accounts for the one added.
    EXPECT_EQ(attachments(), before + 1);
}

TEST_F(Connections, AClientThatStopsReadingIsCutOffAfterTheWriteTimeOut)
{
    TTempFolder exports;
    // Random bytes hardly compress, so the replies stay large enough to fill the sockets; a file
    // of zeros would shrink to almost nothing. The fixed seed gives the same file in each run.
    std::mt19937 random(63);
    std::string bytes(1024 * 1024, '\0');
    for (char &byte : bytes)
        byte = static_cast<char>(random());
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before a client asks for it.
    std::ofstream(exports / "big.bin", std::ios::binary) << bytes;
    FSettings.Directories.Export = exports.Path().string();

    TCallServerOptions options = LoopbackOptions();
    options.WriteTimeout = std::chrono::milliseconds(500);
    TCvVeltoBORemoteProcManager server(FServices, options, FCache);
    server.SetActive(true);
    auto reading = LogIn(server, "operator", FUser.Password);
    auto stalled = LogIn(server, "operator", FUser.Password);
    // More than the sockets on both sides hold.
    AskForFilePartsAndStopReading(*stalled, "big.bin", static_cast<int>(bytes.size()), 32);
    // The stalled client still holds its connection open, so going from 2 to 1 is the server's
    // doing.
    ASSERT_TRUE(server.WaitForConnectionCount(1, Limit));
    EXPECT_EQ(TLogCapture::Containing("within the write time-out").size(), 1u);
    // A client that reads is served meanwhile and after.
    reading->Call(
        "RPC_GET_FILE_SIZE",
        [](TCvParamWIndyCompression &w) {
            w.AddParam("Exports");
            w.AddParam("big.bin");
        },
        [&](TCvParamRIndyCompression &r) { EXPECT_EQ(r.GetInteger(), static_cast<int>(bytes.size())); });
}

} // namespace

namespace {

TEST(CallServerOptions, ComeFromTheServersSettings)
{
    // Numbers and texts all differ from one another, so an option filled from the wrong setting
    // fails its comparison.
    TServerParameters parameters;
    auto &server = parameters.Server;
    server.Port = 14123;
    server.LocalHostOnly = false;
    server.DomainEnabled = true;
    server.DomainName = "CORP";
    server.DomainSecurityGroup = "Operators";
    server.CallTLSMinVersion = TTlsVersion::Tls11;
    server.WatchdogAccountName = "Watcher";
    server.WatchdogPassword = "w-secret";
    server.CallMaxConnections = 7;
    server.CallMaxPacketMB = 3;
    const TCallServerOptions options = CallServerOptions(parameters);
    EXPECT_EQ(options.Port, 14123);
    EXPECT_FALSE(options.LocalHostOnly);
    EXPECT_TRUE(options.DomainEnabled);
    EXPECT_EQ(options.DomainName, "CORP");
    EXPECT_EQ(options.DomainSecurityGroup, "Operators");
    EXPECT_EQ(options.LowestTlsVersion, TTlsVersion::Tls11);
    // The account name is turned to capitals, while the password is kept as written.
    EXPECT_EQ(options.WatchdogAccountName, "WATCHER");
    EXPECT_EQ(options.WatchdogPassword, "w-secret");
    EXPECT_EQ(options.MaxConnections, 7);
    // The setting is in megabytes and the option in bytes: 3 becomes 3,145,728.
    EXPECT_EQ(options.MaxPacket, 3u * 1024 * 1024);
}

} // namespace
