#include "KroShare/uCVLocalMessage.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "server/controllers/tests/ModbusLinkFixture.h"
#include "server/controllers/r3300/uCvR3300NotificationListener.h"
#include "server/engine/tests/EngineDatabase.h"
#include "server/actions/uCvAction.h"
#include "server/actions/uCvActionParams.h"
#include "server/actions/uCvActionQueue.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uLogCapture.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

using TRun = std::pair<std::string, std::string>; // identifier, data

// What the recording actions ran, in order. Process-wide, like the action
// registry; the actions run on the queue thread.
class TRuns {
public:
    void Add(TRun run)
    {
        std::lock_guard guard(FLock);
        FRuns.push_back(std::move(run));
    }
    std::vector<TRun> Get()
    {
        std::lock_guard guard(FLock);
        return FRuns;
    }
    void Clear()
    {
        std::lock_guard guard(FLock);
        FRuns.clear();
    }

private:
    std::mutex FLock;
    std::vector<TRun> FRuns;
};

TRuns &Runs()
{
    static TRuns runs;
    return runs;
}

// Stands in for the actions that fetch a controller's events and switch its
// notifications off: it reads its data as they do and records its run.
class TRecordingAction : public TCvAction {
public:
    using TCvAction::TCvAction;

    bool AcceptDataPacket(const std::string &data) override
    {
        DecodeActnGetEventsParams(data);
        FData = data;
        return true;
    }

protected:
    void DoTryAction() override { Runs().Add({ActionIdentifier(), FData}); }

private:
    std::string FData;
};

// Registers the recording action under both identifiers once per process.
// The first class registered under an identifier keeps it, so the test
// program must register no other class there.
void RegisterRecordingActions()
{
    static const bool registered = [] {
        bool all = true;
        for (const char *identifier : {"ACTION_GET_EVENTS", "ACTION_DISABLE_MONITOR_NOTIFICATION"}) {
            const auto create = [identifier](const TServerServices &) {
                return std::make_unique<TRecordingAction>(identifier);
            };
            all = TCvActionRegistry::Register(identifier, create) && all;
        }
        return all;
    }();
    ASSERT_TRUE(registered) << "another action class holds the identifiers";
}

} // namespace

TEST(R3300NotificationListenerTest, NotificationsWithoutAKeyOrAQueueAreLogged)
{
    const struct {
        const char *Data;
        const char *Logged;
    } cases[] = {
        {"", nullptr},
        {"0", "Invalid R3300 ID notified"},
        {"-4", "Invalid R3300 ID notified"},
        {"x", "Invalid R3300 ID notified"},
        {"42", "Common Queue not Assigned"},
    };
    TCvR3300NotificationListener listener(true);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Data);
        TLogCapture log;
        TCVLocalMessage::SendMessage("IMLEVENT_R3300NOTIFIED", c.Data);
        const std::vector<TLogCapture::TLine> lines = log.Lines();
        if (!c.Logged) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].Message, c.Logged);
        EXPECT_EQ(lines[0].Level, kltError);
    }
}

// A controller on a real connection notifies ahead of a reply; the link
// publishes it with the controller's key, and the listener queues the work.
class R3300NotificationEndToEnd : public EngineDatabase {
protected:
    R3300NotificationEndToEnd()
    {
        RegisterModBTransports();
        Runs().Clear();
    }
    ~R3300NotificationEndToEnd() override { UnRegisterModBTransports(); }

    // The actions the notification made the queue run.
    std::vector<TRun> Notify(bool disableMonitorNotification)
    {
        TR3300Simulator simulator;
        auto socket = TConnectionInfoSocket::Create();
        socket->SetHost("127.0.0.1");
        socket->SetPort(simulator.Port());
        socket->SetTimeOut(1000);
        socket->EndUpdate();
        const std::unique_ptr<TCvModBConnection> connection =
            TCvModBConnection::NewModBConnection(*socket, TModBLinkSettings{.Retries = 2});
        connection->SetR3300ID(42);
        connection->Open();
        connection->SetActive(true);

        const TServerServices services(ServerParameters());
        TCvActionQueue queue(services);
        TCvR3300NotificationListener listener(disableMonitorNotification);
        listener.SetCommonQueue(&queue);
        simulator.SetHoldingRegisters(247, 0x0100, {0x0055});
        simulator.Script({.Function = 3, .Notify = std::vector<std::uint8_t>{0x00, 0x07}});
        TReadHolding read(*connection, 0x0100, 1);
        read.Read();
        EXPECT_EQ(read.Values, std::vector<std::uint16_t>{0x0055});

        // The queue runs in order: once a last action has run, so have those before it.
        const TRun last{"ACTION_GET_EVENTS", "999,0"};
        queue.AddActionToQueue(last.first, true, last.second);
        EXPECT_TRUE(WaitFor([&] { return !Runs().Get().empty() && Runs().Get().back() == last; }));
        std::vector<TRun> runs = Runs().Get();
        runs.pop_back();
        return runs;
    }
};

TEST_F(R3300NotificationEndToEnd, TheControllersEventsAreFetchedAndItsNotificationsSwitchedOff)
{
    RegisterRecordingActions();
    EXPECT_EQ(Notify(true), (std::vector<TRun>{{"ACTION_GET_EVENTS", "42,-1"},
                                                  {"ACTION_DISABLE_MONITOR_NOTIFICATION", "42,0"}}));
}

TEST_F(R3300NotificationEndToEnd, WithTheSwitchOffSettingOffOnlyTheEventsAreFetched)
{
    RegisterRecordingActions();
    EXPECT_EQ(Notify(false), (std::vector<TRun>{{"ACTION_GET_EVENTS", "42,-1"}}));
}
