#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uCvRemoteProcClient.h"

#include "client/testkit/CallSideChecks.h"
#include "client/testkit/CallSideLogin.h"
#include "protocol/uCvTransport.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/uQtDialogs.h"
#include "server/calls/tests/R3300HandlerFixture.h"
#include "server/uCvVeltoServerMgr.h"
#include "testing/uScriptedDialogs.h"
#include "testing/uTestSupport.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace protocol;
using namespace server;

namespace {

using namespace std::chrono_literals;

const std::string NotAssigned = "Exception: RPCClient has not been assigned";

// The process's main connection on the world's server, made on the test's
// thread, which is thus the window thread. Each test ends logged out with
// no dialogs in the slot.
class MainConnection : public R3300HandlerCalls {
protected:
    void TearDown() override
    {
        DisconnectRPC();
        ClearClientDialogs();
    }

    static TCvRemoteProcClientPtr LogInMain(std::chrono::milliseconds readTimeout = TR3300HandlerWorld::Limit)
    {
        TCvRemoteProcOptions options = CallSideOptions(World(), World().Admin());
        options.ReadTimeout = readTimeout;
        return ConnectMainRPCClient(options);
    }

    // The server's test call that answers True after ten seconds, on the
    // calling thread's connection.
    static bool TimeOutTest() { return ServerCalls().SetDebugFlag("RPC_TIMEOUT", true); }
};

TEST_F(MainConnection, TheWindowThreadGetsTheMainConnectionFromLoginToLogOut)
{
    EXPECT_FALSE(RPCConnected());
    EXPECT_EQ(ErrorOf([] { GetRPCClient(); }), NotAssigned);
    EXPECT_EQ(ErrorOf([] { GetNewRPCClient(); }), NotAssigned);
    EXPECT_EQ(ErrorOf([] { ServerCalls(); }), NotAssigned);

    const TCvRemoteProcClientPtr main = LogInMain();
    EXPECT_TRUE(RPCConnected());
    EXPECT_EQ(main->ThreadID(), std::this_thread::get_id());
    EXPECT_EQ(GetRPCClient(), main);
    EXPECT_EQ(&ServerCalls().Connection(), main.get());
    EXPECT_EQ(ServerVersionThrough(*GetRPCClient()), VeltoServerVersion());

    // A new one is always a login of its own.
    const TCvRemoteProcClientPtr fresh = GetNewRPCClient();
    EXPECT_NE(fresh, main);
    EXPECT_EQ(fresh->GetUser(), UpperCase(World().Admin().Name));
    EXPECT_EQ(ServerVersionThrough(*fresh), VeltoServerVersion());

    DisconnectRPC();
    EXPECT_FALSE(RPCConnected());
    EXPECT_EQ(ErrorOf([] { GetRPCClient(); }), NotAssigned);
    EXPECT_EQ(ErrorOf([] { GetNewRPCClient(); }), NotAssigned);
    // The holders keep theirs.
    EXPECT_EQ(ServerVersionThrough(*main), VeltoServerVersion());
    KillClient();
    KillClient();
    EXPECT_FALSE(RPCConnected());
}

// Another thread never gets the main connection, nor one kept for it: each
// request is a connection of its own, logged in for it.
TEST_F(MainConnection, EachRequestOfAWorkerThreadIsANewLogin)
{
    const TCvRemoteProcClientPtr main = LogInMain();
    std::thread worker([&] {
        const TCvRemoteProcClientPtr first = GetRPCClient();
        const TCvRemoteProcClientPtr second = GetRPCClient();
        EXPECT_NE(first, main);
        EXPECT_NE(second, main);
        EXPECT_NE(first, second);
        for (const TCvRemoteProcClientPtr &connection : {first, second}) {
            EXPECT_EQ(connection->ThreadID(), std::this_thread::get_id());
            EXPECT_TRUE(connection->GetConnected());
        }
        // Both logged in: each answers while the other is open.
        EXPECT_EQ(ServerVersionThrough(*first), VeltoServerVersion());
        EXPECT_EQ(ServerVersionThrough(*second), VeltoServerVersion());
        EXPECT_NE(&ServerCalls().Connection(), main.get());
    });
    worker.join();
    EXPECT_EQ(ServerVersionThrough(*main), VeltoServerVersion());
}

// Answers every message box of the test's thread with the button while it
// lives, after handing the box to onBox: a timer of the thread, so it runs
// inside each box's event loop as the window's timers do.
class TPromptAnswerer {
public:
    TPromptAnswerer(QMessageBox::StandardButton button, std::function<void(QMessageBox &)> onBox)
        : FButton(button), FOnBox(std::move(onBox))
    {
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible())
                return;
            FOnBox(*box);
            box->button(FButton)->click();
        });
        FTimer.start(20);
    }

private:
    const QMessageBox::StandardButton FButton;
    const std::function<void(QMessageBox &)> FOnBox;
    QTimer FTimer;
};

struct TPrompt {
    std::string Text;
    QMessageBox::StandardButtons Buttons;
};

// A late reply on the window thread asks the operator in a real message
// box; Retry waits again until the reply comes. Meanwhile the box's event
// loop runs the window's timers: a call they make on the main connection is
// refused without writing, and the waiting call still gets its own reply.
TEST_F(MainConnection, RetryOnTheTimeOutPromptWaitsForTheReply)
{
    SetClientDialogs(std::make_shared<TQtDialogs>());
    const TCvRemoteProcClientPtr main = LogInMain(1s);

    std::vector<TPrompt> prompts;
    std::string nestedCall = "not made";
    bool waitsOnPrompt = false;
    {
        const TPromptAnswerer answerer(QMessageBox::Retry, [&](QMessageBox &box) {
            prompts.push_back({box.text().toStdString(), box.standardButtons()});
            if (prompts.size() == 1) {
                waitsOnPrompt = MainCallWaitsOnPrompt();
                nestedCall = CallErrorOf([&] { ServerVersionThrough(*main); });
            }
        });
        EXPECT_FALSE(MainCallWaitsOnPrompt());
        EXPECT_TRUE(TimeOutTest());
        EXPECT_FALSE(MainCallWaitsOnPrompt());
    }
    ASSERT_GE(prompts.size(), 2u) << "a reply after 10 s, a prompt each second";
    for (const TPrompt &prompt : prompts) {
        EXPECT_EQ(prompt.Text, ReadTimeoutPrompt);
        EXPECT_TRUE(prompt.Buttons == (QMessageBox::Retry | QMessageBox::Cancel));
    }
    EXPECT_TRUE(waitsOnPrompt);
    EXPECT_TRUE(nestedCall.starts_with("ECvCallInProgress: ")) << nestedCall;
    EXPECT_EQ(ServerVersionThrough(*main), VeltoServerVersion());
}

// Cancel gives up: the connection is closed and the time-out raised; the
// next call logs in again.
TEST_F(MainConnection, CancelOnTheTimeOutPromptRaisesTheTimeOut)
{
    SetClientDialogs(std::make_shared<TQtDialogs>());
    const TCvRemoteProcClientPtr main = LogInMain(1s);
    int prompts = 0;
    std::string error;
    const auto started = std::chrono::steady_clock::now();
    {
        const TPromptAnswerer answerer(QMessageBox::Cancel, [&](QMessageBox &) { ++prompts; });
        error = CallErrorOf([&] { TimeOutTest(); });
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 8s);
    EXPECT_TRUE(error.starts_with("ECvReadTimeout: ")) << error;
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(ServerVersionThrough(*main), VeltoServerVersion());
}

// Off the window thread nobody is asked: the time-out is raised at once.
TEST_F(MainConnection, AWorkerThreadsTimeOutIsRaisedWithoutPrompt)
{
    const auto dialogs = std::make_shared<TScriptedDialogs>();
    dialogs->Answer(platform::TModalResult::Retry);
    SetClientDialogs(dialogs);
    const TCvRemoteProcClientPtr main = LogInMain(1s);
    std::string error;
    std::thread worker([&] { error = CallErrorOf([] { TimeOutTest(); }); });
    const auto started = std::chrono::steady_clock::now();
    worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 8s);
    EXPECT_TRUE(error.starts_with("ECvReadTimeout: ")) << error;
    EXPECT_TRUE(dialogs->Shown().empty());

    // The same hook on the window thread asks, and without a box gives up.
    EXPECT_TRUE(AskToWaitForReply());
    EXPECT_EQ(dialogs->Messages(), std::vector<std::string>{std::string(ReadTimeoutPrompt)});
    EXPECT_EQ(dialogs->Shown().at(0).Buttons, platform::TMsgDlgButtons::RetryCancel);
    ClearClientDialogs();
    EXPECT_FALSE(AskToWaitForReply());
}

} // namespace
