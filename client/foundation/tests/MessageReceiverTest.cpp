#include "client/foundation/uCvMessageReceiver.h"

#include "KroShare/uCVLocalMessage.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/testkit/OtherOperator.h"
#include "model/users/uCvUser.h"
#include "protocol/uCvFraming.h"
#include "protocol/uCvServerModule.h"
#include "protocol/tests/PlainLoginPeer.h"
#include "protocol/uCvSocketTransport.h"
#include "testing/uLoopbackPeer.h"
#include "testing/uScriptedDialogs.h"
#include "testing/uStalledListener.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;

using namespace std::chrono_literals;

namespace {

struct TPublished {
    std::string Name;
    std::string Data;
    std::thread::id Thread;
};

// What the local bus publishes under the given names, with the thread that
// delivered each.
class TBusListener {
public:
    explicit TBusListener(const std::vector<std::string> &names)
    {
        FListener.SetOnMessage([this](TCVLocalMessage &, const std::string &name, const std::string &data) {
            const std::lock_guard guard(FLock);
            FPublished.push_back({name, data, std::this_thread::get_id()});
        });
        for (const std::string &name : names)
            FListener.Messages().Add(name);
    }
    std::vector<TPublished> Published() const
    {
        const std::lock_guard guard(FLock);
        return FPublished;
    }

private:
    mutable std::mutex FLock;
    std::vector<TPublished> FPublished; // guarded by FLock
    TCVLocalMessage FListener{"TBusListener"};
};

// Drains the list on this (the window) thread, as the 200 ms timer does,
// until `count` notifications were published or the time is up.
std::vector<TPublished> DrainUntil(TThreadSafeList &list, const TBusListener &bus, std::size_t count,
                                   std::chrono::milliseconds limit = 10s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (bus.Published().size() < count && std::chrono::steady_clock::now() < end) {
        ProcessLocalMessages(list);
        std::this_thread::sleep_for(5ms);
    }
    return bus.Published();
}

std::size_t Waiting(TThreadSafeList &list)
{
    return list.Lock()->size();
}

// Waits until `count` notifications wait in the list.
bool WaitForQueued(TThreadSafeList &list, std::size_t count)
{
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (Waiting(list) < count && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    return Waiting(list) == count;
}

// Scripted dialogs that run a step of the window thread while a message
// box is up, as the box's event loop runs the window's timers.
class TDialogsWithStep : public TScriptedDialogs {
public:
    explicit TDialogsWithStep(std::function<void()> step) : FStep(std::move(step)) {}
    platform::TModalResult MessageDlg(const std::string &text, platform::TMsgDlgType type,
                                      platform::TMsgDlgButtons buttons) override
    {
        FStep();
        return TScriptedDialogs::MessageDlg(text, type, buttons);
    }

private:
    const std::function<void()> FStep;
};

class MessageReceiver : public TOtherOperatorCalls {
protected:
    static TCvRemoteProcOptions Options() { return CallSideOptions(World(), World().Admin()); }

    TThreadSafeList FList;
};

TEST_F(MessageReceiver, PublishesAnotherClientsNotificationsOnTheWindowThreadInArrivalOrder)
{
    TBusListener bus({"MLEVENT_USERUPDATE", "MLEVENT_TESTLOCALMESSAGE"});
    TCvMessageReceiver receiver(FList, Options(), false);

    auto guest = TCvUser::Create();
    OtherClient().GetUser(World().Guest().UserID, *guest);
    OtherClient().SaveUser(*guest);
    std::vector<TPublished> published = DrainUntil(FList, bus, 1);
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].Name, "MLEVENT_USERUPDATE");
    EXPECT_EQ(published[0].Data, std::to_string(World().Guest().UserID));
    EXPECT_EQ(published[0].Thread, std::this_thread::get_id());

    // Three between two drains, one with empty data: one drain, in order.
    for (const char *text : {"first", "", "third"})
        EXPECT_EQ(OtherClient().TestLocalMessage(text), text);
    ASSERT_TRUE(WaitForQueued(FList, 3));
    ProcessLocalMessages(FList);
    published = bus.Published();
    ASSERT_EQ(published.size(), 4u);
    const std::vector<std::string> data{published[1].Data, published[2].Data, published[3].Data};
    EXPECT_EQ(data, (std::vector<std::string>{"first", "", "third"}));
    for (std::size_t i = 1; i < published.size(); ++i) {
        EXPECT_EQ(published[i].Name, "MLEVENT_TESTLOCALMESSAGE");
        EXPECT_EQ(published[i].Thread, std::this_thread::get_id());
    }
    EXPECT_EQ(Waiting(FList), 0u);
}

TEST_F(MessageReceiver, ACreationThatCannotLogInRaisesAndStartsNothing)
{
    TCvRemoteProcOptions options = Options();
    options.Password = "not-the-password";
    EXPECT_ANY_THROW(TCvMessageReceiver(FList, options, false));
}

// A listener may call on the main connection: while a call of it waits on
// the time-out prompt, the drain leaves the queue alone.
TEST_F(MessageReceiver, TheDrainSkipsItsTurnWhileAMainCallWaitsOnThePrompt)
{
    TBusListener bus({"MLEVENT_TESTLOCALMESSAGE"});
    TCvMessageReceiver receiver(FList, Options(), false);
    EXPECT_EQ(OtherClient().TestLocalMessage("held"), "held");
    ASSERT_TRUE(WaitForQueued(FList, 1));

    TCvRemoteProcOptions options = Options();
    options.ReadTimeout = 1s;
    ConnectMainRPCClient(options);
    bool waitsOnPrompt = false;
    std::size_t publishedInPrompt = 0;
    auto dialogs = std::make_shared<TDialogsWithStep>([&] {
        waitsOnPrompt = MainCallWaitsOnPrompt();
        ProcessLocalMessages(FList);
        publishedInPrompt = bus.Published().size();
    });
    dialogs->Answer(platform::TModalResult::Cancel);
    SetClientDialogs(dialogs);
    // The server's test call that answers after ten seconds; Cancel gives up.
    EXPECT_ANY_THROW(ServerCalls().SetDebugFlag("RPC_TIMEOUT", true));
    ClearClientDialogs();
    DisconnectRPC();

    EXPECT_TRUE(waitsOnPrompt);
    EXPECT_EQ(publishedInPrompt, 0u);
    ProcessLocalMessages(FList);
    ASSERT_EQ(bus.Published().size(), 1u);
    EXPECT_EQ(bus.Published()[0].Data, "held");
}

TEST_F(MessageReceiver, SilenceLongerThanTheReadTimeoutLogsInAgainQuietly)
{
    TBusListener bus({"MLEVENT_TESTLOCALMESSAGE", std::string(CvLostConnectionMessage)});
    TCvRemoteProcOptions options = Options();
    options.ReadTimeout = 1s;
    TCvMessageReceiver receiver(FList, options, false);
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(OtherClient().TestLocalMessage("after the silence"), "after the silence");
    const std::vector<TPublished> published = DrainUntil(FList, bus, 1);
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].Name, "MLEVENT_TESTLOCALMESSAGE");
    EXPECT_EQ(published[0].Data, "after the silence");
}

TEST_F(MessageReceiver, DebugLogKeepsTheFirst3000NotificationsWithLineBreaksMarked)
{
    const TTempFolder home;
    const char *old = std::getenv("VELTO_HOME");
    const std::string oldHome = old ? old : "";
    setenv("VELTO_HOME", home.Path().c_str(), 1);
    TBusListener bus({"MLEVENT_TESTLOCALMESSAGE"});
    {
        TCvMessageReceiver receiver(FList, Options(), true);
        for (std::size_t i = 0; i <= MessageReceivedLogLimit; ++i)
            OtherClient().TestLocalMessage("line " + std::to_string(i) + "\r\nsecond");
        EXPECT_EQ(DrainUntil(FList, bus, MessageReceivedLogLimit + 1, 30s).size(), MessageReceivedLogLimit + 1);
        receiver.EndThread();
    }
    if (old)
        setenv("VELTO_HOME", oldHome.c_str(), 1);
    else
        unsetenv("VELTO_HOME");
    std::ifstream file(home.File(std::string(MessageReceivedLogName)));
    ASSERT_TRUE(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), MessageReceivedLogLimit);
    // "dd-mm-yy hh:nn:ss.zzz NAME-data"
    EXPECT_EQ(lines[0].size() > 22 ? lines[0].substr(21) : lines[0], " MLEVENT_TESTLOCALMESSAGE-line 0<br>second\r");
    EXPECT_EQ(lines[0][2], '-');
    EXPECT_EQ(lines[0][17], '.');
}

// Last: it stops and restarts the suite's server.
TEST_F(MessageReceiver, WithTheServerStoppedRetriesAfterAGrowingPauseAndReachesItAgain)
{
    TBusListener lost({std::string(CvLostConnectionMessage)});
    TBusListener bus({"MLEVENT_TESTLOCALMESSAGE"});
    TCvMessageReceiver receiver(FList, Options(), false);
    auto ending = std::make_unique<TCvMessageReceiver>(FList, Options(), false);

    World().Daemon().Stop();
    std::this_thread::sleep_for(3s);
    const std::size_t tries = lost.Published().size();
    // Each failed connect of the two receivers tells of a lost connection.
    EXPECT_GE(tries, 2u);
    EXPECT_LE(tries, 8u);
    // A receiver in its pause ends at once.
    const auto before = std::chrono::steady_clock::now();
    ending->EndThread();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    ending.reset();

    World().Daemon().Start();
    TCvRemoteProcOptions options = Options();
    options.Port = World().Daemon().Port();
    TCvServerModule sender(TCvRemoteProcClientIndy::Create(options));
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (bus.Published().empty() && std::chrono::steady_clock::now() < end) {
        sender.TestLocalMessage("back");
        DrainUntil(FList, bus, 1, 200ms);
    }
    ASSERT_FALSE(bus.Published().empty());
    EXPECT_EQ(bus.Published()[0].Data, "back");
}

// The server's side of a plain older-style login, which takes any user: what
// a scripted peer says before its notifications.
void PlayLogin(TCvTransport &transport)
{
    const std::string verify = GetDataP(transport, CvMaxLoginText);
    GetDataP(transport, CvMaxLoginText); // the notification flag
    PutDataP(transport, "{0A1B2C3D-0000-4000-8000-00000000ABCD}");
    GetDataP(transport, CvMaxLoginText); // the user
    GetDataP(transport, CvMaxLoginText); // the response
    PutDataP(transport, verify);
}

// A plain older-style login that waits a second at most for a frame.
TCvRemoteProcOptions ReceiverOptions(int port)
{
    TCvRemoteProcOptions options = PlainOptions(port);
    options.Legacy = true;
    options.ReadTimeout = 1s;
    options.ConnectTimeout = 2s;
    return options;
}

TEST(MessageReceiverPeers, ABrokenFrameDropsTheConnectionAndTheReceiverLogsInAgain)
{
    // What the peer sends on each connection after the login, in turn; the
    // last one is sound and must be the only one published.
    const std::vector<std::function<void(TCvTransport &)>> frames = {
        [](TCvTransport &t) { PutString(t, "#not a notification"); },
        [](TCvTransport &t) {
            PutString(t, "*");
            PutDataP(t, std::string(CvMaxLoginText + 1, 'N'));
        },
        // Closed in the middle of the name.
        [](TCvTransport &t) { PutString(t, "*0000000AMLEV"); },
        // Silent in the middle of the frame.
        [](TCvTransport &t) {
            PutString(t, "*");
            PutDataP(t, "MLEVENT_TESTLOCALMESSAGE");
            WaitForTheClientToGo(t);
        },
        [](TCvTransport &t) {
            PutString(t, "*");
            PutDataP(t, "MLEVENT_TESTLOCALMESSAGE");
            PutDataP(t, "sound");
            WaitForTheClientToGo(t);
        },
    };
    std::atomic<std::size_t> logins{0};
    TLoopbackPeer peer(
        [&](int client) {
            TCvSocketTransport transport(::dup(client));
            transport.SetReadTimeout(10s);
            try {
                PlayLogin(transport);
                frames[logins++](transport);
            } catch (const ECvNetworkError &) {
            }
        },
        static_cast<int>(frames.size()));
    TBusListener bus({"MLEVENT_TESTLOCALMESSAGE"});
    TThreadSafeList list;
    TCvMessageReceiver receiver(list, ReceiverOptions(peer.Port()), false);
    const std::vector<TPublished> published = DrainUntil(list, bus, 1);
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].Data, "sound");
    EXPECT_EQ(published[0].Thread, std::this_thread::get_id());
    EXPECT_EQ(logins, frames.size());
    receiver.EndThread();
}

TEST(MessageReceiverPeers, EndingWhileTheServerIsUnreachableReturnsWithinTheConnectTimeout)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    TLoopbackPeer peer([&](int client) {
        TCvSocketTransport transport(::dup(client));
        transport.SetReadTimeout(10s);
        PlayLogin(transport);
        released.wait();
    });
    TBusListener lost({std::string(CvLostConnectionMessage)});
    TThreadSafeList list;
    const TCvRemoteProcOptions options = ReceiverOptions(peer.Port());
    TCvMessageReceiver receiver(list, options, false, {.First = 300ms, .Step = 0ms, .Most = 300ms});

    // The server goes: its port refuses, then stalls every connect.
    peer.StopListening();
    release.set_value();
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (lost.Published().empty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    ASSERT_FALSE(lost.Published().empty());
    const TStalledListener stalled(options.Port);
    // Past the pause: the receiver waits in a connect that cannot complete.
    std::this_thread::sleep_for(600ms);
    const auto before = std::chrono::steady_clock::now();
    receiver.EndThread();
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_GT(took, 500ms) << "the receiver was not in a connect";
    EXPECT_LT(took, options.ConnectTimeout);
}

} // namespace
