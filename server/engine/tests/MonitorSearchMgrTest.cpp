#include "server/engine/uCvMonitorSearchMgr.h"

#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uLoopbackAddress.h"
#include "testing/uR3300Simulator.h"
#include "testing/uR3302Simulator.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <thread>

using namespace server;

namespace {

using namespace std::chrono_literals;

// An R3300 and an R3302 simulator, each on a loopback address of its own,
// and a manager whose searches look only at them.
class MonitorSearchMgr : public ::testing::Test {
protected:
    MonitorSearchMgr()
    {
        FR3300.SetSiteName(247, "SITE 1");
        FR3302.SetReply("GET", R3302SimPath::SiteNames, {{"data", {{"name", "North"}}}});
    }

    TMonitorSearchOptions Options()
    {
        const std::vector r3300Adapters = {platform::MakeNetworkAdaptor(FR3300Address.Text(), "255.255.255.255")};
        const std::vector r3302Adapters = {platform::MakeNetworkAdaptor(FR3302.Address(), "255.255.255.255")};
        return {.R3300 = {.Adapters = [r3300Adapters] { return r3300Adapters; },
                          .HostAddresses = std::vector<std::string>{},
                          .ProbePort = FR3300.ProbePort(),
                          .SiteNamePort = FR3300.Port(),
                          .ConnectTimeout = 2000ms,
                          .ReadTimeout = 2000ms},
                .R3302 = {.Adapters = [r3302Adapters] { return r3302Adapters; },
                          .QueryPort = FR3302.MdnsPort(),
                          .SiteNamePort = FR3302.Port(TR3302Listener::Http),
                          .Timeout = 2000ms}};
    }

    std::size_t Probes() { return FR3300.Probes().size(); }
    std::size_t Queries() { return FR3302.MdnsQueries().size(); }

    TLoopbackAddress FR3300Address{{}};
    TR3300Simulator FR3300{{.Address = FR3300Address.Text(), .ProbePort = 0}};
    TR3302Simulator FR3302{{.MdnsPort = 0}};
};

TEST_F(MonitorSearchMgr, StartRunsEachSearchAsItsFlagSaysAndSwitchesThemAgainLater)
{
    TCvMonitorSearchMgr manager(Options());
    manager.SetTiming(50, 100);
    manager.Start();
    std::this_thread::sleep_for(500ms);  // a running search would have sent at once
    EXPECT_EQ(Probes(), 0U);
    EXPECT_EQ(Queries(), 0U);

    manager.SetFindR3300s(true);
    manager.Start();
    EXPECT_TRUE(WaitFor([&] { return Probes() >= 2; }));
    EXPECT_EQ(Queries(), 0U);

    manager.SetFindR3300s(false);
    manager.SetFindR3302s(true);
    manager.Start();
    EXPECT_TRUE(WaitFor([&] { return Queries() >= 2; }));
    std::this_thread::sleep_for(1s);  // a cycle under way when switched off may end
    const std::size_t probes = Probes();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(Probes(), probes);
}

TEST_F(MonitorSearchMgr, SetTimingReachesBothRunningSearchesAtTheirNextWait)
{
    TCvMonitorSearchMgr manager(Options());
    manager.SetFindR3300s(true);
    manager.SetFindR3302s(true);
    manager.SetTiming(3000, 600000);
    manager.Start();
    // Changed during the first cycle's gap: the long sleep never begins.
    ASSERT_TRUE(WaitFor([&] { return Probes() == 1 && Queries() == 1; }));
    manager.SetTiming(50, 100);
    EXPECT_TRUE(WaitFor([&] { return Probes() >= 3 && Queries() >= 3; }, 20s));
}

TEST_F(MonitorSearchMgr, GetHostAnswersFromWhatTheSearchesLeftOrNotAtAll)
{
    TCvMonitorSearchMgr manager(Options());
    std::string host = "unchanged";
    manager.GetHost("SITE 1", host);
    EXPECT_EQ(host, "unchanged");
    TMonitorSearchResults list;
    manager.ListResults(list);
    EXPECT_EQ(list.Count(), 0);

    manager.SetFindR3300s(true);
    manager.SetFindR3302s(true);
    manager.SetTiming(50, 100);  // cycles go on until an answer came in time for a name pass
    manager.Start();
    ASSERT_TRUE(WaitFor([&] {
        std::string r3300, r3302;
        manager.GetHost("SITE 1", r3300);
        manager.GetHost("North", r3302);
        return !r3300.empty() && !r3302.empty();
    }));
    manager.SetFindR3300s(false);
    manager.SetFindR3302s(false);
    manager.Start();

    manager.GetHost("SITE 1", host);
    EXPECT_EQ(host, FR3300Address.Text());
    manager.GetHost("North", host);
    EXPECT_EQ(host, FR3302.Address());
    manager.GetHost("Nowhere", host);
    EXPECT_EQ(host, FR3302.Address());

    manager.ListResults(list);
    ASSERT_EQ(list.Count(), 2);
    for (int i = 0; i < list.Count(); ++i) {
        const auto *result = static_cast<const TMonitorSearchResult *>(list[i]);
        EXPECT_EQ(result->GetMonitorType(), result->GetHost() == FR3300Address.Text() ? 1 : 2);
    }
}

TEST(MonitorSearchMgrOfTheServices, IsMadeIdleOnFirstUseAndAfreshAfterClosing)
{
    TServerServices services(ServerParameters());
    TCvMonitorSearchMgr &first = services.MonitorSearch();
    EXPECT_EQ(&services.MonitorSearch(), &first);
    EXPECT_FALSE(first.FindR3300s());
    EXPECT_FALSE(first.FindR3302s());
    first.SetFindR3300s(true);
    services.CloseMonitorSearch();
    EXPECT_FALSE(services.MonitorSearch().FindR3300s());
    services.CloseMonitorSearch();
    services.CloseMonitorSearch();
}

} // namespace
