#include "server/calls/tests/CallServerFixture.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

// The hooks that ran, in order; they run on the connections' threads.
class THookRecord {
public:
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

    std::mutex FLock;
    std::condition_variable FChanged;
    std::vector<std::string> FRan;
};

class Connections : public CallServerFixture {
protected:
    using TRan = std::vector<std::string>;

    TTestUser FUser = AddUser("Operator", "User", "0per-at0r");
};

TEST_F(Connections, HooksTellTheFirstConnectionFromOthersAndTheEndOfTheLast)
{
    THookRecord hooks;
    TCvVeltoBORemoteProcManager server(LoopbackOptions(), FCache);
    hooks.Install(server);
    server.SetActive(true);

    auto calls = LogIn(server, "operator", FUser.Password);
    EXPECT_EQ(hooks.WaitFor(1), TRan({"first"}));
    // A notification connection counts as a connection.
    auto notifications = LogIn(server, "operator", FUser.Password, true);
    EXPECT_EQ(hooks.WaitFor(2), TRan({"first", "other"}));
    calls->Abort();
    ASSERT_TRUE(server.WaitForConnectionCount(1, Limit));
    notifications->Abort();
    EXPECT_EQ(hooks.WaitFor(3), TRan({"first", "other", "last"}));
    ASSERT_TRUE(server.WaitForConnectionCount(0, Limit));

    // A connection that does not log in runs the hook of its arrival only.
    {
        auto transport = Tls(server, "operator", FUser.Hash());
        PutDataP(*transport, "#HELLO");
        ASSERT_TRUE(server.WaitForConnectionCount(0, Limit));
    }
    EXPECT_EQ(hooks.WaitFor(4), TRan({"first", "other", "last", "first"}));
    auto again = LogIn(server, "operator", FUser.Password);
    again->Abort();
    EXPECT_EQ(hooks.WaitFor(6), TRan({"first", "other", "last", "first", "first", "last"}));
}

TEST_F(Connections, WithoutTheFirstHookTheOtherHookDoesNotRun)
{
    THookRecord hooks;
    TCvVeltoBORemoteProcManager server(LoopbackOptions(), FCache);
    hooks.Install(server, false);
    server.SetActive(true);
    auto first = LogIn(server, "operator", FUser.Password);
    auto second = LogIn(server, "operator", FUser.Password);
    first->Abort();
    second->Abort();
    EXPECT_EQ(hooks.WaitFor(1), TRan({"last"}));
}

TEST_F(Connections, TheConnectionCapClosesTheConnectionBeyondItAtAccept)
{
    TCallServerOptions options = LoopbackOptions();
    options.MaxConnections = 2;
    TCvVeltoBORemoteProcManager server(options, FCache);
    server.SetActive(true);
    auto first = LogIn(server, "operator", FUser.Password);
    // Connections count from accept, logged in or not.
    auto second = Tls(server, "operator", FUser.Hash());
    ASSERT_TRUE(server.WaitForConnectionCount(2, Limit));
    EXPECT_THROW(Tls(server, "operator", FUser.Hash()), ECvNetworkError);
    const auto refused = TLogCapture::Containing("refused: 2 connections already, the most allowed at once");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].Level, kltNormal);
    EXPECT_EQ(server.ConnectionCount(), 2u);

    second->Close();
    ASSERT_TRUE(server.WaitForConnectionCount(1, Limit));
    EXPECT_NO_THROW(LogIn(server, "operator", FUser.Password));
}

} // namespace
