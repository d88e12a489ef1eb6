#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "server/controllers/tests/R3300RegistryFixture.h"
#include "server/controllers/r3302/uR3302WebConnectionManager.h"
#include "testing/uFakeClock.h"
#include "testing/uR3302Simulator.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace model;
using namespace server;

using namespace std::chrono_literals;

namespace {

// The threads of this process whose name begins with the text.
int ThreadsNamed(const std::string &prefix)
{
    int count = 0;
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task"))
        if (ReadWholeFile(task.path() / "comm").starts_with(prefix))
            ++count;
    return count;
}

// R3302s with the alarm websocket stored in a scratch database, a simulator
// for them on the well-known ports (8080 besides), and managers that look at
// the registry every few milliseconds under a fake clock.
class R3302AlarmSocketThreads : public R3300Registry {
protected:
    void SetUp() override
    {
        if (!FSimulator.OnWellKnownPorts())
            GTEST_SKIP() << "the websocket URL names no port: the simulator needs ports 80 and 443";
    }
    // The services' manager goes before the simulator it talks to.
    void TearDown() override { FServices.CloseR3302Web(); }

    static TR3302SimulatorOptions SimulatorOptions()
    {
        TR3302SimulatorOptions options;
        options.ExtraPort = 8080;
        return options;
    }

    static TR3302WebConnectionOptions Options(bool allowed = true)
    {
        TR3302WebConnectionOptions options;
        options.AlarmWebsocketAllowed = allowed;
        options.RoundPause = 20ms;
        options.StepPause = 10ms;
        return options;
    }

    // A stored R3302 reached on the port that supports the alarm websocket;
    // answers its key. Its settings record's key goes to FLink.
    int AddController(const std::string &siteName, int port = 80)
    {
        const int link = Stored<TConnectionInfoSocket>([&](TConnectionInfoSocket &info) {
            info.SetHost(FSimulator.Address());
            info.SetPort(port);
            info.SetEnabled(true);
            info.SetMonitorType(2);
            info.SetTimeOut(3000);
        });
        FLink = link;
        return Stored<TCvR3300>([&](TCvR3300 &r3300) {
            r3300.SetSiteName(siteName);
            r3300.SetConnectionInfoID(link);
            r3300.SetModBusAddress(247);
            r3300.SetMonitorType(2);
            r3300.SetSupportsAlarmWebSocket(true);
        });
    }

    static std::vector<int> Ids(TR3302WebConnectionManager &manager)
    {
        std::vector<int> ids;
        for (const auto &connection : manager.WebConnections())
            ids.push_back(connection.R3302Id);
        return ids;
    }

    // Waits until the manager has looked at the registry twice more.
    static bool TwoRounds(TR3302WebConnectionManager &manager)
    {
        const int rounds = manager.Rounds();
        return WaitFor([&] { return manager.Rounds() >= rounds + 2; });
    }

    int OpenSockets()
    {
        int open = 0;
        for (const TR3302SimAlarmSocket &socket : FSimulator.AlarmSockets())
            open += socket.Open ? 1 : 0;
        return open;
    }

    int FLink = 0;
    TFakeClock FClock{std::chrono::sys_days(std::chrono::year(2026) / 3 / 4) + 10h};
    TR3302Simulator FSimulator{SimulatorOptions()};
};

// The URL names the host alone: "ws://" for a controller on 8080, whose
// check goes to 8080 and whose websocket to 80, "wss://" for one on 443.
TEST_F(R3302AlarmSocketThreads, TheURLNamesTheHostAndTheSchemeOfThePort)
{
    const int plain = AddController("Plain", 8080);
    const int secure = AddController("Secure", 443);
    TR3302WebConnectionManager manager(Services(), Options());
    ASSERT_TRUE(WaitFor([&] { return manager.WebConnections().size() == 2; }));
    const std::string host = FSimulator.Address();
    for (const auto &connection : manager.WebConnections())
        EXPECT_EQ(connection.URL, (connection.R3302Id == plain ? "ws://" : "wss://") + host + "/ws-alarms?since=0")
            << connection.R3302Id;
    EXPECT_EQ(Ids(manager).size(), 2u);
    EXPECT_NE(plain, secure);

    FClock.Advance(4s);
    ASSERT_TRUE(WaitFor([&] { return OpenSockets() == 2; }));
    std::vector<TR3302Listener> checks;
    for (const TR3302SimRequest &request : FSimulator.Requests("GET", "/api-velto-v1.0/alarms"))
        checks.push_back(request.Listener);
    std::sort(checks.begin(), checks.end());
    EXPECT_EQ(checks, (std::vector<TR3302Listener>{TR3302Listener::Https, TR3302Listener::Extra}));
    std::vector<TR3302Listener> sockets;
    for (const TR3302SimAlarmSocket &socket : FSimulator.AlarmSockets())
        sockets.push_back(socket.Listener);
    std::sort(sockets.begin(), sockets.end());
    EXPECT_EQ(sockets, (std::vector<TR3302Listener>{TR3302Listener::Http, TR3302Listener::Https}));
}

// Only a controller that qualifies in every respect gets a websocket thread.
TEST_F(R3302AlarmSocketThreads, OnlyAQualifyingControllerGetsAThread)
{
    const struct {
        const char *Case;
        bool Allowed;
        std::function<void(TCvR3300 &)> Change;
        bool Enabled;
        bool Thread;
    } cases[] = {
        {"qualifies", true, [](TCvR3300 &) {}, true, true},
        {"websocket not allowed", false, [](TCvR3300 &) {}, true, false},
        {"communication disabled", true, [](TCvR3300 &) {}, false, false},
        {"deleted", true, [](TCvR3300 &r) { r.SetDeleted(true); }, true, false},
        {"no websocket", true, [](TCvR3300 &r) { r.SetSupportsAlarmWebSocket(false); }, true, false},
        {"an R3300", true, [](TCvR3300 &r) { r.SetMonitorType(1); }, true, false},
        {"updating its configuration", true, [](TCvR3300 &r) { r.SetConfigUpdating(true); }, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        FServices.CloseControllers();
        const int id = AddController(c.Case);
        Change<TCvR3300>(id, c.Change);
        Change<TConnectionInfoSocket>(FLink,
                                      [&](TConnectionInfoSocket &info) { info.SetEnabled(c.Enabled); });
        FServices.CloseControllers();
        {
            TR3302WebConnectionManager manager(Services(), Options(c.Allowed));
            ASSERT_TRUE(TwoRounds(manager));
            EXPECT_EQ(Ids(manager), c.Thread ? std::vector<int>{id} : std::vector<int>{});
        }
        // The next case starts with this one's controller out of the way.
        Change<TCvR3300>(id, [](TCvR3300 &r) { r.SetDeleted(true); });
    }
}

// While a controller updates its configuration its websocket is closed; it
// opens again once the update is over.
TEST_F(R3302AlarmSocketThreads, UpdatingTheConfigurationRemovesTheWebsocketForAWhile)
{
    const int id = AddController("Updating");
    TR3302WebConnectionManager manager(Services(), Options());
    ASSERT_TRUE(WaitFor([&] { return manager.WebConnections().size() == 1; }));
    FClock.Advance(4s);
    ASSERT_TRUE(WaitFor([&] { return OpenSockets() == 1; }));

    Change<TCvR3300>(id, [](TCvR3300 &r) { r.SetConfigUpdating(true); });
    Announce("IMLEVENT_R3300UPDATED", id);
    ASSERT_TRUE(WaitFor([&] { return manager.WebConnections().empty(); }));
    EXPECT_TRUE(WaitFor([&] { return OpenSockets() == 0; }));

    Change<TCvR3300>(id, [](TCvR3300 &r) { r.SetConfigUpdating(false); });
    Announce("IMLEVENT_R3300UPDATED", id);
    ASSERT_TRUE(WaitFor([&] { return manager.WebConnections().size() == 1; }));
    FClock.Advance(4s);
    EXPECT_TRUE(WaitFor([&] { return OpenSockets() == 1; }));
    EXPECT_EQ(FSimulator.AlarmSockets().size(), 2u);
}

// The server's stop ends every websocket thread with the manager, and the
// alarms of the controllers reach the queue until then.
TEST_F(R3302AlarmSocketThreads, StoppingTheServerEndsEveryWebsocketThread)
{
    const int first = AddController("First");
    const int second = AddController("Second");
    FServices.SetR3302WebClass([](const TServerServices &services) {
        return std::make_unique<TR3302WebConnectionManager>(services, Options());
    });
    TR3302WebConnectionManager &manager = Services().R3302Web();
    manager.AlarmsQueue().AttachConsumer();
    ASSERT_TRUE(WaitFor([&] { return manager.WebConnections().size() == 2; }));
    FClock.Advance(4s);
    ASSERT_TRUE(WaitFor([&] { return OpenSockets() == 2; }));
    EXPECT_EQ(FSimulator.PushAlarms(R"({"active_alarms": []})"), 2);
    ASSERT_TRUE(WaitFor([&] { return manager.AlarmsQueue().Count() == 2; }));
    std::vector<int> ids;
    for (const TR3302AlarmBatch &batch : manager.AlarmsQueue().TakeAll())
        ids.push_back(batch.R3302ID);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{first, second}));
    EXPECT_GE(ThreadsNamed("R3302WS "), 2);

    FServices.CloseR3302Web();
    EXPECT_EQ(ThreadsNamed("R3302WS"), 0);
    EXPECT_TRUE(WaitFor([&] { return OpenSockets() == 0; }));
}

} // namespace
