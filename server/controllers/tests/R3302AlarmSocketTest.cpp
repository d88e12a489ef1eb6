#include "KroShare/uKroClock.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "server/controllers/r3302/uR3302WebConnectionAlarms.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uFakeClock.h"
#include "testing/uLogCapture.h"
#include "testing/uR3302Simulator.h"
#include "testing/uTestCertificate.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

using namespace std::chrono_literals;

namespace {

constexpr int MonitorId = 7;
constexpr const char *Token = "Bearer-ws-Zk42-token";
constexpr const char *AlarmsPath = "/api-velto-v1.0/alarms";

std::vector<std::pair<int, int>> Shape(const std::vector<TR3302AlarmBatch> &batches)
{
    std::vector<std::pair<int, int>> shape;
    for (const TR3302AlarmBatch &batch : batches)
        shape.emplace_back(batch.R3302ID, batch.Details->Count());
    return shape;
}

// Messages whose batch is nothing, and those whose batch holds that many
// alarms.
TEST(R3302AlarmMessage, OnlyAnObjectWithAnAlarmListMakesABatch)
{
    const TFakeClock clock(std::chrono::sys_days(std::chrono::year(2026) / 3 / 4) + 10h);
    const struct {
        const char *Text;
        int Alarms;  // -1: no batch
    } cases[] = {
        {"", -1},
        {"not json", -1},
        {"[1, 2]", -1},
        {R"("active_alarms")", -1},
        {"{}", -1},
        {R"({"trp_status": []})", -1},
        {R"({"active_alarms": null})", -1},
        {R"({"active_alarms": {}})", -1},
        {R"({"active_alarms": [{"alarm_definition_id": 1}, 5]})", -1},
        {R"({"active_alarms": [{"alarm_definition_id": 98}], "trp_status": [7]})", -1},
        {R"({"active_alarms": []})", 0},
        {R"({"active_alarms": [{}, {"alarm_definition_id": 3}]})", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        const std::optional<TR3302AlarmBatch> batch = ReadR3302AlarmMessage(c.Text, MonitorId);
        ASSERT_EQ(batch.has_value(), c.Alarms >= 0);
        if (!batch)
            continue;
        EXPECT_EQ(batch->R3302ID, MonitorId);
        ASSERT_EQ(batch->Details->Count(), c.Alarms);
        for (const TR3302EventDetail *detail : batch->Details->Records())
            EXPECT_EQ(detail->GetR3302ID(), MonitorId);
    }
}

// The thermal-runaway times start at the time the message arrived; a
// matching entry of a thermal-runaway alarm replaces those it carries.
TEST(R3302AlarmMessage, ThermalRunawayTimesStartAtArrival)
{
    const TFakeClock clock(std::chrono::sys_days(std::chrono::year(2026) / 3 / 4) + 10h);
    const std::optional<TR3302AlarmBatch> batch = ReadR3302AlarmMessage(
        R"({"active_alarms": [
              {"alarm_definition_id": 98, "scope_hierarchy_id": 20, "timestamp": 1700000000, "min": "1.5"},
              {"alarm_definition_id": 97, "scope_hierarchy_id": 20},
              {"alarm_definition_id": 94, "scope_hierarchy_id": 21}],
            "trp_status": [{"string_sh_id": 20, "controller_time": 1700000100, "warning_started_at": 1700000050}]})",
        MonitorId);
    ASSERT_TRUE(batch.has_value());
    ASSERT_EQ(batch->Details->Count(), 3);
    const TDateTime now = Now();
    const TR3302EventDetail &matched = *batch->Details->GetItem(0);
    EXPECT_TRUE(matched.GetTRPAvailable());
    EXPECT_EQ(matched.GetTimestamp(), UnixToDelphiTimestamp(1700000000));
    EXPECT_FLOAT_EQ(static_cast<float>(matched.GetMinValue()), 1.5f);
    EXPECT_EQ(matched.GetTRPControllerTime(), UnixToDelphiTimestamp(1700000100));
    EXPECT_FALSE(matched.GetTRPHasSignalStartAt());
    EXPECT_EQ(matched.GetTRPSignalStartAt(), now);
    EXPECT_TRUE(matched.GetTRPHasWarningStartedAt());
    EXPECT_EQ(matched.GetTRPWarningStartedAt(), UnixToDelphiTimestamp(1700000050));
    for (int i : {1, 2}) {
        SCOPED_TRACE(i);
        const TR3302EventDetail &other = *batch->Details->GetItem(i);
        EXPECT_FALSE(other.GetTRPAvailable());
        EXPECT_EQ(other.GetTRPControllerTime(), now);
        EXPECT_EQ(other.GetTRPSignalStartAt(), now);
        EXPECT_EQ(other.GetTRPWarningStartedAt(), now);
        EXPECT_EQ(other.GetReceivedTimestamp(), now);
    }
}

// One client against the simulator on the well-known ports, stepped by the
// test on its own thread under a fake clock.
class R3302AlarmSocket : public testing::Test {
protected:
    void SetUp() override
    {
        if (!FSimulator.OnWellKnownPorts())
            GTEST_SKIP() << "the websocket URL names no port: the simulator needs ports 80 and 443";
        FQueue.AttachConsumer();
    }

    std::unique_ptr<TR3302WebConnectionAlarms> Client(bool secure = false, TR3302LinkSettings link = {},
                                                      std::size_t maxMessageSize = 4096)
    {
        auto settings = TConnectionInfoSocket::Create();
        settings->SetHost(FSimulator.Address());
        settings->SetPort(secure ? 443 : 80);
        settings->SetTimeOut(3000);
        TR3302WebConnectionOptions options;
        options.Link = std::move(link);
        options.MaxMessageSize = maxMessageSize;
        const std::string url = std::string(secure ? "wss://" : "ws://") + FSimulator.Address() + "/ws-alarms?since=0";
        return std::make_unique<TR3302WebConnectionAlarms>(FServices, MonitorId, url, *settings, FQueue, options);
    }

    // Steps the client until the condition holds.
    static bool StepUntil(TR3302WebConnectionAlarms &client, const std::function<bool()> &condition)
    {
        return WaitFor([&] {
            client.Update();
            return condition();
        });
    }

    std::size_t Checks() { return FSimulator.Requests("GET", AlarmsPath).size(); }

    int OpenSockets()
    {
        int open = 0;
        for (const TR3302SimAlarmSocket &socket : FSimulator.AlarmSockets())
            open += socket.Open ? 1 : 0;
        return open;
    }

    // Moves the clock to the liveness check and steps once: the websocket
    // opens.
    void Connect(TR3302WebConnectionAlarms &client)
    {
        FClock.Advance(4s);
        client.Update();
        ASSERT_TRUE(client.IsConnected());
        ASSERT_TRUE(WaitFor([&] { return OpenSockets() == 1; }));
    }

    TLogCapture FLog;
    TFakeClock FClock{std::chrono::sys_days(std::chrono::year(2026) / 3 / 4) + 10h};
    TR3302Simulator FSimulator;
    TServerParameters FSettings;
    const TServerServices FServices{FSettings};
    TR3302AlarmsQueue FQueue;
};

// The check time starts when the client is made: the first alarms request,
// and so the websocket, comes no sooner than 4 whole seconds later. The
// check carries the token, which no log line shows.
TEST_F(R3302AlarmSocket, TheFirstCheckComesFourWholeSecondsAfterCreation)
{
    TR3302LinkSettings link;
    link.AuthorizationToken = Token;
    const auto client = Client(false, link);
    client->Update();
    FClock.Advance(3999ms);
    client->Update();
    EXPECT_FALSE(client->IsConnected());
    EXPECT_EQ(Checks(), 0u);
    FClock.Advance(1ms);
    client->Update();
    EXPECT_TRUE(client->IsConnected());
    ASSERT_EQ(Checks(), 1u);
    EXPECT_EQ(FSimulator.Requests("GET", AlarmsPath)[0].Header("Authorization"), Token);
    ASSERT_TRUE(WaitFor([&] { return OpenSockets() == 1; }));
    const auto upgrades = FSimulator.Requests("GET", "/ws-alarms");
    ASSERT_EQ(upgrades.size(), 1u);
    EXPECT_EQ(upgrades[0].Target, "/ws-alarms?since=0");
    EXPECT_EQ(upgrades[0].Listener, TR3302Listener::Http);
    EXPECT_TRUE(TLogCapture::Containing(Token).empty());
}

// A controller that refuses the alarms request is asked again once 4 whole
// seconds have passed since the last attempt, and gets its websocket only
// after an alarms request succeeded.
TEST_F(R3302AlarmSocket, ARefusingControllerIsAskedAgainAfterFourWholeSeconds)
{
    FSimulator.Fault({.Method = "GET", .Path = AlarmsPath, .Count = -1, .Status = 503});
    const auto client = Client();
    FClock.Advance(4s);
    client->Update();
    EXPECT_EQ(Checks(), 1u);
    FClock.Advance(3999ms);
    client->Update();
    EXPECT_EQ(Checks(), 1u);
    FClock.Advance(1ms);
    client->Update();
    EXPECT_EQ(Checks(), 2u);
    EXPECT_FALSE(client->IsConnected());
    EXPECT_TRUE(FSimulator.AlarmSockets().empty());

    FSimulator.ClearFaults();
    FClock.Advance(4s);
    client->Update();
    EXPECT_EQ(Checks(), 3u);
    EXPECT_TRUE(client->IsConnected());
}

// Pongs keep the websocket open however long it runs; 31 whole seconds
// after the last pong it is given up, and the next one opens only after an
// alarms request succeeded.
TEST_F(R3302AlarmSocket, WithoutPongsFor31SecondsItReconnectsAfterACheck)
{
    const auto client = Client();
    Connect(*client);
    for (int ping = 1; ping <= 4; ++ping) {
        SCOPED_TRACE(ping);
        FClock.Advance(11s);
        ASSERT_TRUE(StepUntil(*client, [&] { return client->LastPong() == FClock.Current(); }));
    }
    EXPECT_TRUE(client->IsConnected());
    EXPECT_EQ(FSimulator.AlarmSockets().size(), 1u);
    EXPECT_EQ(FSimulator.AlarmSockets()[0].Pings, 4);

    FSimulator.SetPongs(false);
    FSimulator.Fault({.Method = "GET", .Path = AlarmsPath, .Count = -1, .Status = 503});
    const auto lastPong = client->LastPong();
    FClock.Advance(11s);
    client->Update();
    ASSERT_TRUE(WaitFor([&] { return FSimulator.AlarmSockets()[0].Pings == 5; }));
    FClock.Set(lastPong + 30999ms);
    client->Update();
    EXPECT_TRUE(client->IsConnected());
    EXPECT_EQ(Checks(), 1u);
    FClock.Set(lastPong + 31s);
    EXPECT_FALSE(client->IsConnected());
    client->Update();
    EXPECT_EQ(Checks(), 2u) << "the check is made at once: the last one is long past";
    EXPECT_TRUE(WaitFor([&] { return OpenSockets() == 0; }));

    FSimulator.ClearFaults();
    FSimulator.SetPongs(true);
    FClock.Advance(4s);
    client->Update();
    EXPECT_EQ(Checks(), 3u);
    EXPECT_TRUE(client->IsConnected());
    EXPECT_TRUE(WaitFor([&] { return OpenSockets() == 1; }));
    EXPECT_EQ(FSimulator.AlarmSockets().size(), 2u);
}

// A websocket the controller drops is opened again after a check.
TEST_F(R3302AlarmSocket, ADroppedWebsocketIsOpenedAgain)
{
    const auto client = Client();
    Connect(*client);
    FSimulator.CloseAlarmSockets();
    ASSERT_TRUE(StepUntil(*client, [&] { return !client->IsConnected(); }));
    FClock.Advance(4s);
    client->Update();
    EXPECT_TRUE(client->IsConnected());
    EXPECT_TRUE(WaitFor([&] { return OpenSockets() == 1; }));
}

// Each text message is one batch of the controller, an empty list an empty
// batch; a message that does not read queues nothing. Plain and TLS alike,
// the certificate checked where the settings say so.
TEST_F(R3302AlarmSocket, EveryAlarmListArrivesAsOneBatch)
{
    TTempFolder folder;
    const TTestCertificateAuthority authority(folder.Path());
    FSimulator.SetCertificate(authority.IssueServerCertificate("controller", {{}, {FSimulator.Address()}}));
    TR3302LinkSettings checked;
    checked.ValidateCertificate = true;
    checked.CAFile = authority.Files().Certificate.string();
    for (const bool secure : {false, true}) {
        SCOPED_TRACE(secure ? "wss" : "ws");
        const auto client = Client(secure, checked);
        Connect(*client);
        EXPECT_EQ(FSimulator.AlarmSockets().back().Listener, secure ? TR3302Listener::Https : TR3302Listener::Http);
        for (const char *message : {"not json", "{}", R"({"active_alarms": []})", R"([1])",
                                    R"({"active_alarms": [{"alarm_definition_id": 3}, {}]})"})
            ASSERT_EQ(FSimulator.PushAlarms(message), 1);
        ASSERT_TRUE(StepUntil(*client, [&] { return FQueue.Count() == 2; }));
        EXPECT_EQ(Shape(FQueue.TakeAll()), (std::vector<std::pair<int, int>>{{MonitorId, 0}, {MonitorId, 2}}));
        FSimulator.CloseAlarmSockets();
        ASSERT_TRUE(WaitFor([&] { return OpenSockets() == 0; }));
    }
}

// A message of the largest size taken arrives; one byte more ends the
// websocket with nothing queued.
TEST_F(R3302AlarmSocket, AMessageBeyondTheLimitEndsTheWebsocket)
{
    constexpr std::size_t Limit = 256;
    const auto client = Client(false, {}, Limit);
    Connect(*client);
    std::string message = R"({"active_alarms": [{"alarm_definition_id": 3}]})";
    message.resize(Limit, ' ');
    ASSERT_EQ(FSimulator.PushAlarms(message), 1);
    ASSERT_TRUE(StepUntil(*client, [&] { return FQueue.Count() == 1; }));
    FQueue.TakeAll();
    ASSERT_EQ(FSimulator.PushAlarms(message + " "), 1);
    ASSERT_TRUE(StepUntil(*client, [&] { return !client->IsConnected(); }));
    EXPECT_EQ(FQueue.Count(), 0u);
    EXPECT_TRUE(WaitFor([&] { return OpenSockets() == 0; }));
}

} // namespace
