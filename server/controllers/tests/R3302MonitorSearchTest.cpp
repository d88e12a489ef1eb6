#include "server/controllers/r3302/uR3302MonitorSearch.h"

#include "KroShare/uKroDateTime.h"
#include "server/controllers/r3302/uR3302Finder.h"
#include "server/controllers/uThreadSafeMonitorSearchResults.h"
#include "testing/uFakeClock.h"
#include "testing/uLoopbackAddress.h"
#include "testing/uR3302Simulator.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

using namespace kroshare;
using namespace server;

namespace {

using namespace std::chrono_literals;

// What the results hold of one host.
struct TSeen {
    int MonitorType = 0;
    std::string Sitename;
    bool HasError = false;
    int PlatformId = 0;
    std::string FirmwareVersion;
};

std::optional<TSeen> Result(TThreadSafeMonitorSearchResults &results, const std::string &host)
{
    TMonitorSearchResults list;
    results.ListMonitors(list);
    for (int i = 0; i < list.Count(); ++i) {
        const auto *r = static_cast<const TMonitorSearchResult *>(list[i]);
        if (r->GetHost() == host)
            return TSeen{r->GetMonitorType(), r->GetSitename(), r->GetHasError(), r->GetPlatformId(),
                         r->GetFirmwareVersion()};
    }
    return std::nullopt;
}

platform::NetworkAdaptor Adapter(const std::string &address, bool enabled = true)
{
    return platform::MakeNetworkAdaptor(address, "255.255.255.255", enabled);
}

// A simulator answering service queries on a loopback address of its own,
// and searches whose adapters and ports point at it.
class R3302MonitorSearch : public ::testing::Test {
protected:
    TR3302SearchOptions Options(std::vector<platform::NetworkAdaptor> adapters = {})
    {
        return {.Adapters = [adapters] { return adapters; },
                .QueryPort = FSimulator.MdnsPort(),
                .SiteNamePort = FSimulator.Port(TR3302Listener::Http),
                .Timeout = 3000ms};
    }

    std::vector<TR3302SimRequest> NameRequests()
    {
        return FSimulator.Requests("GET", R3302SimPath::SiteNames);
    }

    TR3302Simulator FSimulator{{.MdnsPort = 0}};
    TThreadSafeMonitorSearchResults FResults;
};

TEST_F(R3302MonitorSearch, RecordsTheAnsweringControllerAsAnR3302AndReadsItsSiteNameOverPlainHttp)
{
    FSimulator.SetReply("GET", R3302SimPath::SiteNames, {{"data", {{"facility", "F"}, {"name", "North/Sub:1"}}}});
    TR3302MonitorSearch search(FResults, Options({Adapter(FSimulator.Address(), false), Adapter(FSimulator.Address())}));
    search.SetBroadcastGapDelay(100);
    search.SetThreadSleep(600000);
    search.SetRunning(true);

    ASSERT_TRUE(WaitFor([&] {
        const std::optional<TSeen> result = Result(FResults, FSimulator.Address());
        return result && !result->Sitename.empty();
    }));
    const TSeen result = *Result(FResults, FSimulator.Address());
    EXPECT_EQ(result.MonitorType, 2);
    EXPECT_EQ(result.Sitename, "North_Sub_1");
    EXPECT_FALSE(result.HasError);
    EXPECT_EQ(result.PlatformId, 0);
    EXPECT_EQ(result.FirmwareVersion, "");

    const std::vector<TR3302MdnsQuery> queries = FSimulator.MdnsQueries();
    ASSERT_EQ(queries.size(), 1U);  // the disabled adapter at index 0 sends nothing
    EXPECT_EQ(queries[0].Port, 10049);
    EXPECT_EQ(queries[0].Data, BuildR3302Query());
    const std::vector<TR3302SimRequest> requests = NameRequests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].Listener, TR3302Listener::Http);
    EXPECT_EQ(requests[0].Target, R3302SimPath::SiteNames);
    EXPECT_FALSE(requests[0].HasHeader("Authorization"));
    EXPECT_FALSE(requests[0].HasHeader("X-Velto-Version"));
}

TEST_F(R3302MonitorSearch, RecordsRepliesAfterTheGapButNotThoseThatDoNotNameTheModel)
{
    // A second peer on the same port number of an address of its own.
    TR3302Simulator printer{{.MdnsPort = FSimulator.MdnsPort()}};
    printer.SetMdnsReply({.Raw = std::string("printer._http._tcp.local")});
    FSimulator.SetMdnsReply({.DelayMs = 400});
    TR3302MonitorSearch search(FResults, Options({Adapter(printer.Address()), Adapter(FSimulator.Address())}));
    search.SetBroadcastGapDelay(50);
    search.SetThreadSleep(600000);
    search.SetRunning(true);

    // The controller's reply comes long after the gap and the printer's reply.
    ASSERT_TRUE(WaitFor([&] { return Result(FResults, FSimulator.Address()).has_value(); }));
    EXPECT_EQ(Result(FResults, FSimulator.Address())->MonitorType, 2);
    EXPECT_EQ(printer.MdnsQueries().size(), 1U);
    EXPECT_FALSE(Result(FResults, printer.Address()).has_value());
}

TEST_F(R3302MonitorSearch, AsksForTheSiteNameOfAnR3302OnlyAfterAWholeMinute)
{
    TFakeClock clock{EncodeDateTime(2024, 5, 6, 7, 8, 9, 0)};
    TLoopbackAddress r3300{{}};
    for (const auto &[after, asked] : {std::pair{30s, false}, std::pair{59s, false}, std::pair{61s, true}}) {
        TThreadSafeMonitorSearchResults results;
        TR3302MonitorSearch search(results, Options());
        results.UpdateMonitor(FSimulator.Address(), 2);
        results.SetSitename(false, FSimulator.Address(), "", 0, "old");
        results.UpdateMonitor(r3300.Text(), 1);  // never asked here, however long ago
        clock.Advance(after);
        FSimulator.ClearRequests();
        search.ResolveSitenames();
        EXPECT_EQ(NameRequests().size(), asked ? 1U : 0U) << after.count();
        EXPECT_EQ(Result(results, FSimulator.Address())->Sitename, asked ? "North Substation" : "old");
        EXPECT_EQ(Result(results, r3300.Text())->Sitename, "");
    }
}

TEST_F(R3302MonitorSearch, RecordsTheSiteNameWithFileNameCharactersReplacedOrTheFailure)
{
    const int port = FSimulator.Port(TR3302Listener::Http);
    const std::string http = "http://" + FSimulator.Address() + (port == 80 ? "" : ":" + std::to_string(port)) +
                             R3302SimPath::SiteNames;
    struct Case {
        const char *what;
        std::optional<std::string> body;  // none: the listener is off
        int status;
        bool hasError;
        std::string name;
    } cases[] = {
        {"every unsafe character", R"({"data":{"facility":"","name":"a?b[c]d/e\\f=g+h<i>j:k;l,m*n|o^p\"q r"}})", 200,
         false, "a_b_c_d_e_f_g_h_i_j_k_l_m_n_o_p_q r"},
        {"status 404", R"({"data":{"name":"x"}})", 404, true, "HTTP status 404 for " + http},
        {"not JSON", "<html/>", 200, true, "Invalid class typecast"},
        {"no name", R"({"data":{"facility":"x"}})", 200, true, ""},
        {"listener off", std::nullopt, 200, true, "Connection refused"},
        {"a name again", R"({"data":{"name":"Süd 2"}})", 200, false, "Süd 2"},
    };
    TR3302MonitorSearch search(FResults, Options());
    for (const Case &c : cases) {
        FSimulator.SetListening(TR3302Listener::Http, c.body.has_value());
        if (c.body)
            FSimulator.SetRawReply("GET", R3302SimPath::SiteNames, *c.body, c.status);
        FResults.SetSitename(false, FSimulator.Address(), "1.0", 7, "before");
        search.ResolveSitename(FSimulator.Address());
        const TSeen result = *Result(FResults, FSimulator.Address());
        EXPECT_EQ(result.HasError, c.hasError) << c.what;
        if (c.name.empty())
            EXPECT_NE(result.Sitename, "before") << c.what;
        else
            EXPECT_EQ(result.Sitename, c.name) << c.what;
        EXPECT_EQ(result.PlatformId, 0) << c.what;
        EXPECT_EQ(result.FirmwareVersion, "") << c.what;
    }
}

TEST_F(R3302MonitorSearch, SendsNothingWhileIdleAndStartsAtOnceWhenSwitchedOn)
{
    TR3302MonitorSearch search(FResults, Options({Adapter(FSimulator.Address())}));
    search.SetBroadcastGapDelay(50);
    std::this_thread::sleep_for(500ms);  // a span with nothing to wait for
    EXPECT_TRUE(FSimulator.MdnsQueries().empty());

    const auto on = std::chrono::steady_clock::now();
    search.SetRunning(true);
    ASSERT_TRUE(WaitFor([&] { return !FSimulator.MdnsQueries().empty(); }));
    // Well within the 2 s the idle search waits between looks.
    EXPECT_LT(std::chrono::steady_clock::now() - on, 1000ms);
}

TEST_F(R3302MonitorSearch, StopsAtOnceWhateverItIsDoing)
{
    enum TState { Idle, Sleeping, ReadingName };
    for (const TState state : {Idle, Sleeping, ReadingName}) {
        FSimulator.ClearFaults();
        FSimulator.ClearRequests();
        TThreadSafeMonitorSearchResults results;
        TR3302SearchOptions options = Options({Adapter(FSimulator.Address())});
        options.Timeout = 60000ms;
        auto search = std::make_unique<TR3302MonitorSearch>(results, options);
        search->SetBroadcastGapDelay(50);
        search->SetThreadSleep(600000);
        if (state == ReadingName)
            FSimulator.Fault({.Method = "GET", .Path = R3302SimPath::SiteNames, .DelayMs = 30000});
        if (state != Idle) {
            search->SetRunning(true);
            ASSERT_TRUE(WaitFor([&] { return !NameRequests().empty(); })) << state;
        }
        const auto begin = std::chrono::steady_clock::now();
        search.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - begin, 500ms) << state;
        // An aborted read is no failure of the controller.
        EXPECT_FALSE(Result(results, FSimulator.Address()).value_or(TSeen{}).HasError) << state;
    }
}

} // namespace
