/*
 * Runs the site finder module against simulated controllers on loopback addresses and compares the
 * printed lines as a whole. Scan validates the arguments, executes the module and splits its
 * console text; the adapters, ports and pause reach the finder through TSiteFinderOptions. The
 * last two tests need no controller: one calls the static DecodeData directly, the other checks
 * which arguments are accepted.
 */
#include "tools/veltoutils/uSiteFinderModule.h"

#include "testing/uLoopbackAddress.h"
#include "testing/uR3300Simulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

namespace {

using namespace std::chrono_literals;
using TLines = std::vector<std::string>;

// A simulated controller on a loopback address of its own; the module's
// finder probes it through an injected adapter.
class SiteFinderModule : public ::testing::Test {
protected:
    // An adapter in the network `ip`/`mask` whose probes go to the controller.
    static platform::NetworkAdaptor Adapter(const std::string &ip, const std::string &mask, const std::string &probed)
    {
        platform::NetworkAdaptor adapter = platform::MakeNetworkAdaptor(ip, mask);
        // Replacing just the probe target leaves ip and mask as given, so an adapter can reach a
        // controller outside its own network. The "Outside Subnet" case depends on that.
        adapter.net_broadcast = probed;
        return adapter;
    }

    TSiteFinderOptions Options(std::vector<platform::NetworkAdaptor> adapters)
    {
        // The ports are read back from the running simulator, because it was started with
        // ProbePort 0 and the number to use is known only afterwards.
        return {.Adapters = [adapters] { return adapters; },
                .ProbePort = FSimulator.ProbePort(),
                .SiteNamePort = FSimulator.Port(),
                .ProbePause = 250ms};
    }
    TSiteFinderOptions Options() { return Options({Adapter(Host(), "255.255.255.255", Host())}); }

    // What the module prints, line by line; its output list must stay empty.
    TLines Scan(TSiteFinderOptions options)
    {
        std::ostringstream console;
        veltoutils::TSiteFinderModule module({FDatabase, FArguments, console}, std::move(options));
        TLines errors, output;
        // A valid command line must come first, as Execute runs without checking the arguments
        // again here.
        EXPECT_TRUE(module.ValidateParams(errors));
        module.Execute(output);
        EXPECT_TRUE(output.empty());
        TLines lines;
        std::istringstream text(console.str());
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }

    const std::string &Host() const { return FAddress.Text(); }

    veltoutils::TDatabaseConnection FDatabase;
    const TLines FArguments = {"VeltoUtils", "-SiteFinder", "-Scan"};
    // Must stay declared before FSimulator, whose initialiser reads this address; members are
    // built in the order of declaration.
    TLoopbackAddress FAddress{{}};
    TR3300Simulator FSimulator{{.Address = FAddress.Text(), .ProbePort = 0}};
};

TEST_F(SiteFinderModule, NumbersEachControllerWithItsAddressAndName)
{
    // A second controller on the same ports of another address.
    TLoopbackAddress otherAddress{{}};
    // One set of options holds a single probe port and a single name port for all adapters, so the
    // second controller has to share both numbers and differ by address.
    TR3300Simulator other{
        {.Address = otherAddress.Text(), .Port = FSimulator.Port(), .ProbePort = FSimulator.ProbePort()}};
    FSimulator.SetSiteName(247, "North Depot");
    other.SetSiteName(247, "South Depot");
    const TLines lines = Scan(Options({Adapter(Host(), "255.255.255.255", Host()),
                                       Adapter(otherAddress.Text(), "255.255.255.255", otherAddress.Text())}));
    // The comparison is ordered: index 0 belongs to the first adapter's controller and index 1 to
    // the second's.
    EXPECT_EQ(lines, (TLines{"Searching for sites...", "[0]" + Host() + "=North Depot",
                             "[1]" + otherAddress.Text() + "=South Depot", "Found: 2 sites"}));
}

TEST_F(SiteFinderModule, ShowsEachErrorCodeAsItsTextAndCountsIt)
{
    struct Case {
        const char *what;
        std::optional<TR3300Script> script;
        bool otherNetwork;
        int siteNamePort;  // 0: the controller's
        std::string text;
    };
    const Case cases[] = {
        {"no connection for the name", {}, false, 1, "/!\\Connection Error"},
        {"no reply line", TR3300Script{.Function = 3, .Close = true}, false, 0, "/!\\Timed Out"},
        {"not a valid reply", TR3300Script{.Function = 3, .ReplyRaw = ":F7030141\r\n"}, false, 0, "/!\\Invalid Data"},
        {"outside the adapter's network", {}, true, 0, "/!\\Outside Subnet"},
    };
    for (const Case &c : cases) {
        // Drops the script of the previous case, which could otherwise still shape the reply in
        // this one.
        FSimulator.ClearScripts();
        if (c.script)
            FSimulator.Script(*c.script);
        TLoopbackAddress adapterAddress{{}};
        TSiteFinderOptions options =
            c.otherNetwork ? Options({Adapter(adapterAddress.Text(), "255.255.255.255", Host())}) : Options();
        if (c.siteNamePort != 0)
            options.SiteNamePort = c.siteNamePort;
        // A site whose name could not be read still takes a number and is counted, hence "Found: 1
        // sites" in every case.
        EXPECT_EQ(Scan(options), (TLines{"Searching for sites...", "[0]" + Host() + "=" + c.text, "Found: 1 sites"}))
            << c.what;
    }
}

TEST(SiteFinderModuleLines, SplitAtTheFirstEqualsSign)
{
    using veltoutils::TSiteFinderModule;
    EXPECT_EQ(TSiteFinderModule::DecodeData(0, "A=B=10.0.0.9"), "[0]B=10.0.0.9=A");
    EXPECT_EQ(TSiteFinderModule::DecodeData(7, "10.0.0.9"), "[7]10.0.0.9=");
    EXPECT_EQ(TSiteFinderModule::DecodeData(2, ".Error5=10.0.0.9"), "[2]10.0.0.9=.Error5");
}

TEST(SiteFinderModuleParams, ScanIsTheOnlyTask)
{
    veltoutils::TDatabaseConnection database;
    std::ostringstream console;
    // The lower-case "-scan" is deliberate input: the fixture passes "-Scan", and both spellings
    // must be accepted.
    for (const auto &[arguments, valid] : {std::pair{TLines{"VeltoUtils", "-SiteFinder"}, false},
                                           std::pair{TLines{"VeltoUtils", "-SiteFinder", "-scan"}, true}}) {
        veltoutils::TSiteFinderModule module({database, arguments, console});
        TLines errors;
        EXPECT_EQ(module.ValidateParams(errors), valid);
        // Success also adds one entry, an empty string, so an empty list is not the sign of valid
        // arguments.
        EXPECT_EQ(errors, (TLines{valid ? "" : "Nothing to do. No task was specified"}));
    }
}

} // namespace
