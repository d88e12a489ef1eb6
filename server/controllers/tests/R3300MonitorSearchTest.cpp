#include "server/controllers/r3300/uR3300MonitorSearch.h"

#include "KroShare/uKroDateTime.h"
#include "server/controllers/tests/ModbusLinkFixture.h"
#include "server/controllers/uThreadSafeMonitorSearchResults.h"
#include "testing/uFakeClock.h"
#include "testing/uLoopbackAddress.h"
#include "testing/uR3300Simulator.h"
#include "testing/uTestSupport.h"
#include "testing/uStalledListener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <thread>

using namespace kroshare;
using namespace server;

namespace {

using namespace std::chrono_literals;

const TMonitorSearchResult *Find(TMonitorSearchResults &list, const std::string &host)
{
    for (int i = 0; i < list.Count(); ++i)
        if (static_cast<const TMonitorSearchResult *>(list[i])->GetHost() == host)
            return static_cast<const TMonitorSearchResult *>(list[i]);
    return nullptr;
}

// A simulator with a probe port on a loopback address of its own, and a
// search whose adapters and ports point at it.
class R3300MonitorSearch : public ::testing::Test {
protected:
    TR3300SearchOptions Options(std::vector<platform::NetworkAdaptor> adapters = {})
    {
        return {.Adapters = [adapters] { return adapters; },
                .HostAddresses = std::vector<std::string>{},
                .ProbePort = FSimulator.ProbePort(),
                .SiteNamePort = FSimulator.Port(),
                .ConnectTimeout = 2000ms,
                .ReadTimeout = 2000ms};
    }

    TLoopbackAddress FAddress{{}};
    TR3300Simulator FSimulator{{.Address = FAddress.Text(), .ProbePort = 0}};
    TThreadSafeMonitorSearchResults FResults;
};

TEST_F(R3300MonitorSearch, ProbesFromTheAdapterPortFindsTheControllerAndReadsItsName)
{
    FSimulator.SetSiteName(247, "Café north");
    TR3300MonitorSearch search(FResults, Options({platform::MakeNetworkAdaptor(FAddress.Text(), "255.255.255.255", false),
                                                  platform::MakeNetworkAdaptor(FAddress.Text(), "255.255.255.255")}));
    search.SetBroadcastGapDelay(300);
    search.SetThreadSleep(600000);
    search.SetRunning(true);

    const auto deadline = std::chrono::steady_clock::now() + 10s;
    std::string name;
    while (name.empty() && std::chrono::steady_clock::now() < deadline) {
        TMonitorSearchResults list;
        FResults.ListMonitors(list);
        if (const TMonitorSearchResult *result = Find(list, FAddress.Text())) {
            name = result->GetSitename();
            EXPECT_EQ(result->GetMonitorType(), 1);
            EXPECT_FALSE(result->GetHasError());
        }
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(name, "Café north");

    const std::vector<TR3300Probe> probes = FSimulator.Probes();
    ASSERT_EQ(probes.size(), 1U);  // the disabled adapter at index 0 sends nothing
    EXPECT_EQ(probes[0].Host, FAddress.Text());
    EXPECT_EQ(probes[0].Port, 20049);
    EXPECT_EQ(probes[0].Data, (std::vector<std::uint8_t>{0x00, 0x01, 0x00, 0xF6}));
    const std::vector<TR3300Request> requests = FSimulator.Requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].Raw, ":F70314000010E2\r\n");
}

std::string Lower(std::string text)
{
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

TEST_F(R3300MonitorSearch, DecodesValidRepliesAndGivesAnEmptyNameForBadOnes)
{
    std::vector<std::uint8_t> site1 = {0x20, 'S', 'I', 'T', 'E', ' ', '1'};
    site1.resize(33, 0);
    struct Case {
        const char *what;
        std::string reply;
        std::string name;
    };
    const Case cases[] = {
        {"NUL pairs dropped", FrameText(3, site1), "SITE 1"},
        {"a byte above 127 read as Windows-1252", FrameText(3, {4, 'C', 'a', 'f', 0xE9}), "Café"},
        {"lower-case hex", Lower(FrameText(3, site1)), ""},
        {"function 04", FrameText(4, site1), ""},
        {"nine characters", ":F7030141\r\n", ""},
        {"ten characters", ":F70301410\r\n", "A"},
        {"a byte count beyond the line", FrameText(3, {0x20, 'A', 'B'}), ""},
    };
    TR3300MonitorSearch search(FResults, Options());
    for (const Case &c : cases) {
        FSimulator.Script({.Function = 3, .ReplyRaw = c.reply});
        search.ResolveSitename(FAddress.Text());
        TMonitorSearchResults list;
        FResults.ListMonitors(list);
        const TMonitorSearchResult *result = Find(list, FAddress.Text());
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(result->GetSitename(), c.name) << c.what;
        EXPECT_FALSE(result->GetHasError()) << c.what;
    }
}

TEST_F(R3300MonitorSearch, ARefusedConnectionRecordsTheErrorTextAsTheName)
{
    TLoopbackAddress nobody{{}};
    TR3300MonitorSearch search(FResults, Options());
    search.ResolveSitename(nobody.Text());
    TMonitorSearchResults list;
    FResults.ListMonitors(list);
    const TMonitorSearchResult *result = Find(list, nobody.Text());
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->GetHasError());
    EXPECT_FALSE(result->GetSitename().empty());
}

TEST_F(R3300MonitorSearch, AsksAgainForTheNameOnlyAfterAWholeMinute)
{
    TFakeClock clock{EncodeDateTime(2024, 5, 6, 7, 8, 9, 0)};
    for (const auto &[after, asked] : {std::pair{30s, false}, std::pair{59s, false}, std::pair{61s, true}}) {
        TThreadSafeMonitorSearchResults results;
        TR3300MonitorSearch search(results, Options());
        results.UpdateMonitor(FAddress.Text(), 1);
        results.SetSitename(false, FAddress.Text(), "", 0, "old");
        clock.Advance(after);
        FSimulator.ClearRequests();
        search.ResolveSitenames();
        EXPECT_EQ(FSimulator.Requests().size(), asked ? 1U : 0U) << after.count();
    }
}

TEST_F(R3300MonitorSearch, StoppingEndsASiteNameReadInProgressAndRecordsNothing)
{
    TStalledListener stalled;
    for (const bool connecting : {true, false}) {
        TThreadSafeMonitorSearchResults results;
        results.UpdateMonitor(connecting ? "127.0.0.1" : FAddress.Text(), 1);
        if (!connecting)
            FSimulator.Script({.Function = 3, .Silence = true});
        TR3300SearchOptions options = Options();
        options.SiteNamePort = connecting ? stalled.Port() : FSimulator.Port();
        options.ConnectTimeout = options.ReadTimeout = 20s;
        auto search = std::make_unique<TR3300MonitorSearch>(results, options);
        search->SetBroadcastGapDelay(0);
        search->SetRunning(true);
        if (!connecting)
            ASSERT_TRUE(WaitFor([&] { return !FSimulator.Requests().empty(); }));
        else
            std::this_thread::sleep_for(300ms);  // a connect to the stalled port cannot be seen
        const auto stopping = std::chrono::steady_clock::now();
        search.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - stopping, 3s) << connecting;
        TMonitorSearchResults list;
        results.ListMonitors(list);
        ASSERT_EQ(list.Count(), 1);
        EXPECT_FALSE(static_cast<const TMonitorSearchResult *>(list[0])->GetHasError()) << connecting;
    }
}

} // namespace
