#include "model/sites/uMonitorSearchResult.h"
#include "server/engine/tests/EngineControllersFixture.h"
#include "server/engine/uCvMonitorSearchMgr.h"
#include "server/engine/uVeltoServerEngine.h"
#include "testing/uLogCapture.h"
#include "testing/uLoopbackAddress.h"
#include "testing/uR3300Simulator.h"
#include "testing/uR3302Simulator.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

using namespace model;
using namespace server;

namespace {

using namespace std::chrono_literals;

using TTexts = std::vector<std::string>;

const std::string FailureLine = "[VeltoServerEngine][MonitorSearch]Exception finding ";

// The adapter of a network holding `address` alone.
std::vector<platform::NetworkAdaptor> OwnNetworks(const TTexts &addresses)
{
    std::vector<platform::NetworkAdaptor> adapters;
    for (const std::string &address : addresses)
        adapters.push_back(platform::MakeNetworkAdaptor(address, "255.255.255.255"));
    return adapters;
}

// Each result as "model host:port name platform".
TTexts Described(const TMonitorSearchResults &results)
{
    TTexts described;
    for (int i = 0; i < results.Count(); ++i) {
        const auto &r = static_cast<const TMonitorSearchResult &>(*results[i]);
        described.push_back(std::to_string(r.GetMonitorType()) + " " + r.GetHost() + ":" +
                            std::to_string(r.GetPort()) + " " + r.GetSitename() + " " +
                            std::to_string(r.GetPlatformId()));
    }
    return described;
}

// Two R3300s (North and "South=2") on the controllers' own ports and two R3302s
// (First, with platform 2, and Second, without one, answering the query
// later), each on a loopback address of its own; the searches' adapters
// each hold one of them in their network, in that order.
class EngineMonitorSearch : public EngineControllers {
protected:
    EngineMonitorSearch()
    {
        FNorth.SetSiteName(247, "North");
        FSouth.SetSiteName(247, "South=2");  // a name may hold the separator
        FFirst.SetReply("GET", R3302SimPath::SystemInfo, {{"name", "First"}, {"platform_id", 2}});
        FSecond.SetReply("GET", R3302SimPath::SystemInfo, {{"name", "Second"}});
        FSecond.SetMdnsReply({.DelayMs = 300});
    }

    void SetUp() override
    {
        if (!FFirst.OnWellKnownPorts() || !FSecond.OnWellKnownPorts())
            GTEST_SKIP() << "the R3302 finder asks ports 80 and 443, which this process may not bind";
    }

    TEngineSearchOptions Options()
    {
        TEngineSearchOptions options;
        options.SiteFinder.Adapters = [adapters = OwnNetworks({North(), South()})] { return adapters; };
        options.SiteFinder.ProbePause = 250ms;  // leaves a busy simulator time to answer
        options.R3302Finder.Adapters = [adapters = OwnNetworks({FFirst.Address(), FSecond.Address()})] {
            return adapters;
        };
        options.R3302Finder.HostAddresses = TTexts{};
        options.R3302Finder.CollectTime = 1000ms;
        return options;
    }

    TTexts MonitorSearch(TEngineSearchOptions options)
    {
        TMonitorSearchResults results;
        FEngine.Connections().MonitorSearch(results, std::move(options));
        return Described(results);
    }

    const std::string &North() const { return FNorthAddress.Text(); }
    const std::string &South() const { return FSouthAddress.Text(); }
    std::string R3300(const std::string &address, const std::string &name) const
    {
        return "1 " + address + ":10001 " + name + " 0";
    }
    std::string First() const { return "2 " + FFirst.Address() + ":80 First 2"; }
    std::string Second() const { return "2 " + FSecond.Address() + ":80 Second -1"; }

    TLoopbackAddress FNorthAddress{{10001}};
    TR3300Simulator FNorth{{.Address = FNorthAddress.Text(), .Port = 10001, .ProbePort = 30718}};
    TLoopbackAddress FSouthAddress{{10001}};
    TR3300Simulator FSouth{{.Address = FSouthAddress.Text(), .Port = 10001, .ProbePort = 30718}};
    TR3302Simulator FFirst{{.MdnsPort = 5353}};
    TR3302Simulator FSecond{{.MdnsPort = 5353}};
};

TEST_F(EngineMonitorSearch, ListsBothModelsEachFromTheLastFoundToTheFirst)
{
    TMonitorSearchResults results;
    results.Add()->SetSitename("kept");
    FEngine.Connections().MonitorSearch(results, Options());
    ASSERT_EQ(results.Count(), 5);
    EXPECT_EQ(static_cast<const TMonitorSearchResult &>(*results[0]).GetSitename(), "kept");
    results.Delete(0);
    EXPECT_EQ(Described(results), (TTexts{R3300(South(), "South=2"), R3300(North(), "North"), Second(), First()}));
}

TEST_F(EngineMonitorSearch, LeavesOutConfiguredNamesIgnoringCaseAndConfiguredHosts)
{
    // A configured controller answering under a new address, and a new name
    // at a configured controller's address.
    AddController("nORTH", 1, "192.0.2.7", 10001);
    AddController("Elsewhere", 2, FSecond.Address(), 443);
    EXPECT_EQ(MonitorSearch(Options()), (TTexts{R3300(South(), "South=2"), First()}));
}

TEST_F(EngineMonitorSearch, R3300TCPSearchAnswersTheLinesLeftEachEndedByALineBreak)
{
    struct Step {
        const char *what;
        std::function<void()> configure;
        std::function<std::string()> expected;
    } steps[] = {
        {"nothing configured", [] {}, [&] { return "North=" + North() + "\r\nSouth=2=" + South() + "\r\n"; }},
        {"North's name, in other letters", [] { AddController("NORTH", 1, "192.0.2.7", 10001); },
         [&] { return "South=2=" + South() + "\r\n"; }},
        {"South's address", [&] { AddController("Elsewhere", 1, South(), 10001); }, [] { return std::string(); }},
    };
    for (const Step &step : steps) {
        step.configure();
        EXPECT_EQ(FEngine.Connections().R3300TCPSearch(Options()), step.expected()) << step.what;
    }
    EXPECT_TRUE(FFirst.MdnsQueries().empty());
}

TEST_F(EngineMonitorSearch, AFailingFinderIsLoggedAndTheOtherFindersResultsKept)
{
    struct Case {
        const char *what;
        std::function<void(TEngineSearchOptions &)> spoil;
        std::string line;
        std::function<TTexts()> kept;
    } cases[] = {
        {"R3300s", [](TEngineSearchOptions &o) { o.SiteFinder.MacFilterStart = "not an address"; },
         "R3301s:Not a hardware address: \"not an address\"", [&] { return TTexts{Second(), First()}; }},
        {"R3302s",
         [](TEngineSearchOptions &o) { o.R3302Finder.Adapters = [] { return OwnNetworks({"192.0.2.1"}); }; },
         "R3302s:R3302 search: no address could be bound to send the query or hear replies",
         [&] { return TTexts{R3300(South(), "South=2"), R3300(North(), "North")}; }},
    };
    for (const Case &c : cases) {
        TLogCapture log;
        TEngineSearchOptions options = Options();
        c.spoil(options);
        EXPECT_EQ(MonitorSearch(std::move(options)), c.kept()) << c.what;
        const std::vector<TLogCapture::TLine> lines = TLogCapture::Containing(FailureLine);
        ASSERT_EQ(lines.size(), 1U) << c.what;
        EXPECT_EQ(lines[0].Message, FailureLine + c.line) << c.what;
        EXPECT_EQ(lines[0].Level, kltDebug) << c.what;
    }
}

TEST_F(EngineMonitorSearch, DetectedMonitorsAndHostsComeFromTheManagersSearches)
{
    EXPECT_EQ(FEngine.Connections().FindHostForSitename("North"), "");  // the services' manager, idle
    FServices.CloseMonitorSearch();

    TCvMonitorSearchMgr manager(
        {.R3300 = {.Adapters = [adapters = OwnNetworks({North()})] { return adapters; },
                   .HostAddresses = TTexts{},
                   .ConnectTimeout = 2000ms,
                   .ReadTimeout = 2000ms},
         .R3302 = {.Adapters = [adapters = OwnNetworks({FFirst.Address()})] { return adapters; },
                   .QueryPort = 5353,
                   .Timeout = 2000ms}});
    FFirst.SetReply("GET", R3302SimPath::SiteNames, {{"data", {{"name", "First"}}}});
    manager.SetFindR3300s(true);
    manager.SetFindR3302s(true);
    manager.SetTiming(50, 100);
    manager.Start();
    const TEngineSearchOptions options{.Manager = &manager};
    ASSERT_TRUE(WaitFor([&] {
        return !FEngine.Connections().FindHostForSitename("North", options).empty() &&
               !FEngine.Connections().FindHostForSitename("First", options).empty();
    }));
    manager.SetFindR3300s(false);
    manager.SetFindR3302s(false);
    manager.Start();

    EXPECT_EQ(FEngine.Connections().FindHostForSitename("North", options), North());
    EXPECT_EQ(FEngine.Connections().FindHostForSitename("First", options), FFirst.Address());
    EXPECT_EQ(FEngine.Connections().FindHostForSitename("north", options), "");

    TMonitorSearchResults detected, listed;
    detected.Add()->SetSitename("replaced");
    FEngine.Connections().GetDetectedMonitors(detected, options);
    manager.ListResults(listed);
    ASSERT_EQ(detected.Count(), 2);
    EXPECT_EQ(Described(detected), Described(listed));
}

} // namespace
