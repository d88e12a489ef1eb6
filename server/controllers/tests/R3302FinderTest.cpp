/*
 * Checks how R3302 controllers are found: a query goes out from each enabled adapter, replies are
 * collected for a set time, and each answering address is then asked for its site name over HTTP
 * or HTTPS. The first two tests call the query builder and the reply check directly, without a
 * network. The others build a finder from the fixture's services and options, run FindR3302s() and
 * then read R3302s(), comparing it with what the simulator recorded. A test sets the simulator's
 * replies before it searches, because a search is over once FindR3302s() returns.
 */
#include "server/controllers/r3302/uR3302Finder.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include "testing/uR3302Simulator.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <chrono>

#include <string>

using namespace server;

namespace {

std::vector<std::uint8_t> Bytes(const std::string &text)
{
    // Copies the whole string including its zero bytes, which the binary replies below contain.
    return {text.begin(), text.end()};
}

TEST(R3302FinderTest, TheQueryAsksForTheHttpServicesPtrRecordsInExactly34Bytes)
{
    const std::vector<std::uint8_t> expected = {
        0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x5F, 0x68, 0x74, 0x74,
        0x70, 0x04, 0x5F, 0x74, 0x63, 0x70, 0x05, 0x6C, 0x6F, 0x63, 0x61, 0x6C, 0x00, 0x00, 0x0C, 0x00, 0x01};
    EXPECT_EQ(BuildR3302Query(), expected);
}

TEST(R3302FinderTest, AReplyIsAnR3302sWhenItsBytesHoldTheModelAnywhere)
{
    EXPECT_TRUE(IsR3302Reply(Bytes("R3302")));
    // The length is passed explicitly because a string built from the bare literal would end at
    // its first zero byte and be empty here.
    EXPECT_TRUE(IsR3302Reply(Bytes(std::string("\x00\x00\x84\x00\x0CR3302-000001\x05_http", 23))));
    EXPECT_TRUE(IsR3302Reply(Bytes(std::string("xx\0R3302", 8))));
    // The match is case-sensitive and needs all five characters in a row, so neither "r3302" nor
    // the cut "R330" passes.
    EXPECT_FALSE(IsR3302Reply(Bytes("r3302")));
    EXPECT_FALSE(IsR3302Reply(Bytes("R330")));
    EXPECT_FALSE(IsR3302Reply(Bytes("R3300 R3303")));
    EXPECT_FALSE(IsR3302Reply({}));
}

using namespace std::chrono_literals;

// A simulator answering service queries on a loopback address of its own, and
// a finder whose only adapter is that address.
class R3302Finder : public ::testing::Test {
protected:
    TR3302FinderOptions Options(std::vector<platform::NetworkAdaptor> adapters)
    {
        // The lambda holds its own copy of the list, so the options stay usable after this call
        // returns. The port is read back from the simulator, which was constructed with port 0.
        return {.Adapters = [adapters] { return adapters; },
                .HostAddresses = std::vector<std::string>{},
                .QueryPort = FSimulator.MdnsPort(),
                .CollectTime = 1500ms};
    }

    // FServices is constructed from FSettings, so FSettings must stay declared before it.
    TServerParameters FSettings;
    const TServerServices FServices{FSettings};
    TR3302Simulator FSimulator{{.MdnsPort = 0}};
};

TEST_F(R3302Finder, QueriesFromTheAdapterPortAndListsEachAnsweringControllerOnce)
{
    // Three copies of one reply must still give a single entry in the list.
    FSimulator.SetMdnsReply({.Copies = 3});
    TR3302Finder finder(FServices,
                        Options({platform::MakeNetworkAdaptor(FSimulator.Address(), "255.255.255.255", false),
                                 platform::MakeNetworkAdaptor(FSimulator.Address(), "255.255.255.255")}));
    finder.FindR3302s();

    ASSERT_EQ(finder.R3302s().size(), 1U);
    EXPECT_EQ(finder.R3302s()[0].IpAddress, FSimulator.Address());
    const std::vector<TR3302MdnsQuery> queries = FSimulator.MdnsQueries();
    ASSERT_EQ(queries.size(), 1U);  // the disabled adapter at index 0 sends nothing
    // The host and port recorded here are those the query came from, so they show which adapter
    // address and local port the finder used.
    EXPECT_EQ(queries[0].Host, FSimulator.Address());
    EXPECT_EQ(queries[0].Port, 10049);
    EXPECT_EQ(queries[0].Data, BuildR3302Query());
}

TEST_F(R3302Finder, IgnoresRepliesThatDoNotNameTheModelAndThoseAfterTheCollection)
{
    FSimulator.SetMdnsReply({.Raw = std::string("printer._http._tcp.local")});
    TR3302Finder finder(FServices, Options({platform::MakeNetworkAdaptor(FSimulator.Address(), "255.255.255.255")}));
    finder.FindR3302s();
    EXPECT_TRUE(finder.R3302s().empty());

    // The reply comes after 2500 ms, but collection ends after 1500 ms, so a reply that would
    // otherwise count is too late.
    FSimulator.SetMdnsReply({.DelayMs = 2500});
    finder.FindR3302s();
    EXPECT_TRUE(finder.R3302s().empty());
    // One query for each of the two searches shows that the lists are empty although the finder
    // did ask.
    EXPECT_EQ(FSimulator.MdnsQueries().size(), 2U);
}

TEST_F(R3302Finder, ASearchThatCouldBindNoSocketRaisesRatherThanFindingNone)
{
    // 192.0.2.1 (a documentation network) is no address of this computer.
    TR3302Finder finder(FServices, Options({platform::MakeNetworkAdaptor("192.0.2.1", "255.255.255.0")}));
    // The exception lets a caller tell a search that could not run from one that ran and found no
    // controller.
    EXPECT_THROW(finder.FindR3302s(), ER3302Finder);
    EXPECT_TRUE(finder.R3302s().empty());
    EXPECT_TRUE(FSimulator.MdnsQueries().empty());
}

TEST_F(R3302Finder, AsksEachControllerForItsSiteNameOverHttpThenHttps)
{
    if (!FSimulator.OnWellKnownPorts())
        GTEST_SKIP() << "the finder asks ports 80 and 443, which this process may not bind";
    // The path already starts with a slash and the expected URL and target each add another, so
    // the request target begins with two slashes.
    const std::string systemInfo = "/api-velto-v1.0/configuration/system-info";
    const std::string on80 = "HTTP status 404 for http://" + FSimulator.Address() + ":80/" + systemInfo;
    // A port of 80 or 443 tells which attempt supplied the result. A missing platform id is
    // expected as -1. When both attempts fail, the controller is still listed, with port 443 and
    // both error texts joined by a slash as its site name. In the name with unsafe characters,
    // each of the sixteen becomes an underscore while the space stays.
    struct Case {
        const char *what;
        bool http, https;
        std::optional<nlohmann::json> info;  // none: the fixture's
        int http404 = 0;                      // the system information on port 80 answers 404
        int port;
        std::string name;
        int platform;
    } cases[] = {
        {"HTTP answers", true, true, {}, 0, 80, "North Substation", 3},
        {"HTTPS only", false, true, {}, 0, 443, "North Substation", 3},
        {"no platform id", true, true, nlohmann::json{{"name", "Plant 7"}}, 0, 80, "Plant 7", -1},
        {"unsafe characters", true, true, nlohmann::json{{"name", "a?b[c]d/e\\f=g+h<i>j:k;l,m*n|o^p\"q r"}, {"platform_id", 2}},
         0, 80, "a_b_c_d_e_f_g_h_i_j_k_l_m_n_o_p_q r", 2},
        {"neither", true, false, {}, 1, 443, on80 + "/ECvR3302TransportError", -1},
    };
    TR3302FinderOptions options = Options({platform::MakeNetworkAdaptor(FSimulator.Address(), "255.255.255.255")});
    // Five searches run in this test, so the shorter collection time keeps their total collection
    // near 1.5 seconds.
    options.CollectTime = 300ms;
    TR3302Finder finder(FServices, options);
    for (const Case &c : cases) {
        FSimulator.SetListening(TR3302Listener::Http, c.http);
        FSimulator.SetListening(TR3302Listener::Https, c.https);
        // Replies, faults and recorded requests would otherwise carry over from the previous case.
        // The clearing must come before this case's own reply and fault are set.
        FSimulator.ResetReplies();
        FSimulator.ClearFaults();
        FSimulator.ClearRequests();
        if (c.info)
            FSimulator.SetReply("GET", R3302SimPath::SystemInfo, *c.info);
        if (c.http404)
            FSimulator.Fault({.Method = "GET", .Path = R3302SimPath::SystemInfo, .Status = 404});
        finder.FindR3302s();
        ASSERT_EQ(finder.R3302s().size(), 1U) << c.what;
        const TR3302FinderResult &r = finder.R3302s()[0];
        EXPECT_EQ(r.IpAddress, FSimulator.Address()) << c.what;
        EXPECT_EQ(r.PortNumber, c.port) << c.what;
        EXPECT_EQ(r.Sitename, c.name) << c.what;
        EXPECT_EQ(r.PlatformId, c.platform) << c.what;
        const std::vector<TR3302SimRequest> requests = FSimulator.Requests();
        ASSERT_FALSE(requests.empty()) << c.what;
        EXPECT_EQ(requests[0].Target, "/" + systemInfo) << c.what;
        // With HTTP closed, that attempt leaves no recorded request, so the first one seen is the
        // HTTPS one.
        EXPECT_EQ(requests[0].Listener, c.http ? TR3302Listener::Http : TR3302Listener::Https) << c.what;
        EXPECT_FALSE(requests[0].HasHeader("Authorization")) << c.what;
    }
}

} // namespace
