#include "server/controllers/tests/R3300RegistryFixture.h"
#include "server/controllers/r3302/uR3302ConnectionMgr.h"
#include "server/state/uCommStatMgr.h"
#include "testing/uFakeClock.h"
#include "testing/uLogCapture.h"
#include "testing/uR3302Simulator.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace server;

using namespace std::chrono_literals;

namespace {

constexpr const char *VersionPath = "api-velto-v1.0/limits/version";

// What the communication statistics hold for one controller.
struct TCounts {
    int Reads = 0;
    int Errors = 0;
    int Timeouts = 0;
    double LastSuccess = 0;
    bool operator==(const TCounts &) const = default;
};

std::ostream &operator<<(std::ostream &out, const TCounts &counts)
{
    return out << "reads " << counts.Reads << ", errors " << counts.Errors << ", time-outs " << counts.Timeouts
               << ", last success " << counts.LastSuccess;
}

// Controllers and their settings in a scratch database, the registry over
// it, the communication statistics, and one R3302 simulator.
class R3302Pool : public R3300Registry {
protected:
    // A stored socket settings record on the simulator's address.
    int AddLink(int port, int monitorType = 2, int timeOut = 3000)
    {
        return Stored<TConnectionInfoSocket>([&](TConnectionInfoSocket &info) {
            info.SetHost(FSimulator.Address());
            info.SetPort(port);
            info.SetEnabled(true);
            info.SetMonitorType(monitorType);
            info.SetTimeOut(timeOut);
        });
    }

    static TR3302LinkSettings Link()
    {
        TR3302LinkSettings link;
        link.VeltoVersion = "5.2.0.14";
        return link;
    }

    TCounts Counts(int r3300Id)
    {
        TSiteCommStatses list;
        Services().CommStats().GetSiteConnectionAllStatses(list);
        for (int i = 0; i < list.Count(); ++i)
            if (const TSiteCommStats &stats = *list.GetItem(i); stats.GetR3300ID() == r3300Id)
                return {stats.GetCountModBusReads(), stats.GetCountModbusError(), stats.GetCountConnTimeout(),
                        stats.GetLastSuccessfulCon().Value};
        return {};
    }

    static TR3302SimulatorOptions Options()
    {
        TR3302SimulatorOptions options;
        options.ExtraPort = 8443;
        return options;
    }

    TLogCapture FLog;
    TR3302Simulator FSimulator{Options()};
};

TEST_F(R3302Pool, OneConnectionPerControllerMadeFromItsStoredSettings)
{
    const int north = AddR3300("North", AddLink(80));
    const int south = AddR3300("South", AddLink(8443));
    const TTempFolder home;
    const std::atomic<bool> logSocket{true};
    TR3302LinkSettings link = Link();
    link.ProgramFolder = home.Path().string();
    link.LogSocket = &logSocket;
    TR3302ConnectionMgr pool(Services(), link);

    const std::shared_ptr<TR3302Connection> first = pool.GetConnection(north);
    EXPECT_EQ(pool.GetConnection(north), first);
    EXPECT_EQ(first->MonitorId(), north);
    EXPECT_EQ(first->BuildURL(VersionPath), "http://" + FSimulator.Address() + ":80/" + VersionPath);
    EXPECT_TRUE(first->Get(VersionPath).has_value());
    const std::shared_ptr<TR3302Connection> second = pool.GetConnection(south);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->Port(), 8443);
    EXPECT_TRUE(second->Get(VersionPath).has_value());
    EXPECT_TRUE(second->Get(VersionPath).has_value());

    // The request logs of each controller in a folder of its own.
    const auto logs = [&](int r3300Id) {
        const std::filesystem::path folder =
            home.Path() / "Log/HTTPCommunication" / ("Monitor" + std::to_string(r3300Id));
        return std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
    };
    EXPECT_EQ(logs(north), 1);
    EXPECT_EQ(logs(south), 2);
}

TEST_F(R3302Pool, NoConnectionWhereTheControllerCannotBeServed)
{
    const int link = AddLink(80);
    const int disabled = AddR3300("Quiet Hall", link);
    const int r3300 = AddR3300("Old Plant", AddLink(10001, 1));
    const int deleted = AddR3300("Gone", AddLink(80));
    Change<TCvR3300>(deleted, [](TCvR3300 &record) { record.SetDeleted(true); });
    TR3302ConnectionMgr pool(Services(), Link());
    // Made while communication was on: the entry exists.
    const std::shared_ptr<TR3302Connection> before = pool.GetConnection(disabled);
    Change<TConnectionInfoSocket>(link, [](TConnectionInfoSocket &info) { info.SetEnabled(false); });
    Announce("IMLEVENT_CIUPDATED", link);

    const struct {
        const char *Case;
        int R3300Id;
        std::string Error;
    } cases[] = {
        {"communication off, though an entry exists", disabled,
         "ER3302ConnectionNotAvailable: Connection Not Available for:Quiet Hall"},
        {"an R3300's settings", r3300, "ER3302ConnectionNotAvailable: Connection Not Available for:Old Plant"},
        {"a deleted controller", deleted, "ER3302ConnectionNotAvailable: Connection Not Available for:"},
        {"no such controller", 9999, "ER3302ConnectionNotAvailable: Connection Not Available for:"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        EXPECT_EQ(ErrorOf([&] { pool.GetConnection(c.R3300Id); }), c.Error);
    }
    EXPECT_TRUE(FSimulator.Requests().empty());
}

TEST_F(R3302Pool, EndConnectionRetiresTheEntryWhileItsHoldersFinish)
{
    const int link = AddLink(80);
    const int north = AddR3300("North", link);
    TR3302ConnectionMgr pool(Services(), Link());
    std::shared_ptr<TR3302Connection> held = pool.GetConnection(north);
    const std::weak_ptr<TR3302Connection> watched = held;

    Change<TConnectionInfoSocket>(link, [](TConnectionInfoSocket &info) { info.SetPort(8443); });
    pool.EndConnection(north);
    const std::shared_ptr<TR3302Connection> fresh = pool.GetConnection(north);
    EXPECT_NE(fresh, held);
    EXPECT_EQ(fresh->Port(), 8443) << "the settings are read afresh";
    EXPECT_EQ(pool.GetConnection(north), fresh);

    EXPECT_TRUE(held->Get(VersionPath).has_value()) << "a holder of the retired connection goes on";
    EXPECT_TRUE(fresh->Get(VersionPath).has_value());
    EXPECT_EQ(FSimulator.Connections(TR3302Listener::Http), 1);
    EXPECT_EQ(FSimulator.Connections(TR3302Listener::Extra), 1);
    held.reset();
    EXPECT_TRUE(watched.expired()) << "freed with its last holder, not kept by the pool";
}

TEST_F(R3302Pool, StatisticsCountEveryRequestAndStampOnlyASuccess)
{
    const int north = AddR3300("North", AddLink(80, 2, 300));
    TR3302ConnectionMgr pool(Services(), Link());
    TFakeClock clock(EncodeDateTime(2026, 3, 14, 9, 30, 0, 0));
    const double now = Now().Value;

    const struct {
        const char *Case;
        std::function<void()> Arrange;
        std::string Error;
        TCounts Counts;
    } cases[] = {
        {"a success", [] {}, "", {1, 0, 0, now}},
        {"refused", [&] { FSimulator.SetListening(TR3302Listener::Http, false); },
         "ECvR3302CommunicationError: ECvR3302TransportError", {1, 1, 0, 0}},
        {"dropped", [&] { FSimulator.Fault({.Method = "GET", .Drop = true}); },
         "ECvR3302CommunicationError: ECvR3302TransportError", {1, 1, 0, 0}},
        {"too slow", [&] { FSimulator.Fault({.Method = "GET", .DelayMs = 1500}); },
         "ECvR3302CommunicationError: ECvR3302TransportTimeout", {1, 0, 1, 0}},
        {"an error status", [&] { FSimulator.Fault({.Method = "GET", .Status = 503}); },
         "ECvR3302HttpStatusError: HTTP status 503 for http://" + FSimulator.Address() + ":80/" + VersionPath,
         {1, 1, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        Services().CommStats().ResetSiteConnStats(north);
        // A new client each time: a kept one would outlive a listener.
        pool.EndConnection(north);
        const std::shared_ptr<TR3302Connection> connection = pool.GetConnection(north);
        c.Arrange();
        if (c.Error.empty())
            EXPECT_TRUE(connection->Get(VersionPath).has_value());
        else
            EXPECT_EQ(ErrorOf([&] { connection->Get(VersionPath); }), c.Error);
        EXPECT_EQ(Counts(north), c.Counts);
        FSimulator.ClearFaults();
        FSimulator.SetListening(TR3302Listener::Http, true);
    }
}

} // namespace
