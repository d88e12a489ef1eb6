/*
 * Runs the site finder against a simulated controller on loopback addresses: it sends probes
 * through each usable adapter, collects the answers, reads the site name from each accepted
 * address and lists "name=address". Where no name can be had, one of the texts .Error1 to .Error4
 * takes its place. Tests set the simulator's replies before they start a search, because FindSites
 * returns only when its adapters' turns are over. The last test checks the address helpers without
 * any network traffic.
 */
#include "server/engine/uSiteFinder.h"

#include "KroShare/uKroExceptions.h"
#include "server/controllers/tests/ModbusLinkFixture.h"
#include "testing/uLoopbackAddress.h"
#include "testing/uR3300Simulator.h"
#include "testing/uStalledListener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>

using namespace kroshare;
using namespace server;

namespace {

using namespace std::chrono_literals;

using TLines = std::vector<std::string>;

const std::vector<std::uint8_t> Probe = {0x00, 0x01, 0x00, 0xF6};

// An adapter with address `ip` in the network `ip`/`subnet` whose probes go to `probed`.
platform::NetworkAdaptor Adapter(const std::string &ip, const std::string &subnet, const std::string &probed)
{
    // Replacing the broadcast address separates the network an adapter claims from the place its
    // probes reach, so a test can have a controller answer an adapter whose network does not hold
    // it.
    platform::NetworkAdaptor adapter = platform::MakeNetworkAdaptor(ip, subnet);
    adapter.net_broadcast = probed;
    return adapter;
}

std::string Lower(std::string text)
{
    // The parameter is unsigned char because std::tolower is undefined for negative values other
    // than EOF.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A simulated controller on a loopback address of its own, answering the
// probe and the site-name read, and a finder's options pointing at it.
class SiteFinder : public ::testing::Test {
protected:
    // The lambda keeps its own copy of the adapters, as the options outlive this call. Members not
    // named here, such as the hardware address filter, keep their defaults.
    TSiteFinderOptions Options(std::vector<platform::NetworkAdaptor> adapters)
    {
        // Pauses longer than the finder's own leave a busy simulator time to answer.
        return {.Adapters = [adapters] { return adapters; },
                .ProbePort = FSimulator.ProbePort(),
                .SiteNamePort = FSimulator.Port(),
                .ProbePause = 250ms};
    }
    // The one adapter whose network holds the controller alone.
    TSiteFinderOptions Options() { return Options({platform::MakeNetworkAdaptor(Host(), "255.255.255.255")}); }

    TLines FindSites(TSiteFinderOptions options)
    {
        TSiteFinder finder(std::move(options));
        TLines lines;
        finder.FindSites(lines);
        return lines;
    }

    const std::string &Host() const { return FAddress.Text(); }

    // Must be declared before FSimulator: members are initialised in this order, and the simulator
    // is built with this address.
    TLoopbackAddress FAddress{{}};
    // Probe port 0 lets the system choose a free port, which Options() then asks the simulator
    // for.
    TR3300Simulator FSimulator{{.Address = FAddress.Text(), .ProbePort = 0}};
};

TEST_F(SiteFinder, ProbesTwiceFromItsPortAndListsTheNameAndAddress)
{
    FSimulator.SetSiteName(247, "Café north");
    std::vector<platform::NetworkAdaptor> adapters = {
        platform::MakeNetworkAdaptor(Host(), "255.255.255.255", false),
        platform::MakeNetworkAdaptor(Host(), "255.255.255.255", true, false),
        platform::MakeNetworkAdaptor(Host(), "255.255.255.255"),
    };
    TSiteFinder finder(Options(adapters));
    // The entry already in the list shows that FindSites appends and does not clear.
    TLines lines = {"kept"};
    finder.FindSites(lines);
    EXPECT_EQ(lines, (TLines{"kept", "Café north=" + Host()}));
    EXPECT_EQ(finder.SiteName(), "Café north");

    const std::vector<TR3300Probe> probes = FSimulator.Probes();
    ASSERT_EQ(probes.size(), 2U);  // none from the adapter that is down or cannot broadcast
    for (const TR3300Probe &probe : probes) {
        EXPECT_EQ(probe.Host, Host());
        // The probes leave from a fixed source port, whatever port they are sent to.
        EXPECT_EQ(probe.Port, 30728);
        EXPECT_EQ(probe.Data, Probe);
    }
    const std::vector<TR3300Request> requests = FSimulator.Requests();
    ASSERT_EQ(requests.size(), 1U);
    // A Modbus ASCII request: unit F7 (247), function 03, start 1400 hex, 0010 hex or 16
    // registers. The bytes F7, 03, 14, 00, 00 and 10 add up to 11E hex, and the two's complement
    // of 1E is the check value E2.
    EXPECT_EQ(requests[0].Raw, ":F70314000010E2\r\n");
}

TEST_F(SiteFinder, AControllerAnsweringTwoAdaptersIsListedOnceUnderTheFirst)
{
    // The first adapter's network does not hold the controller.
    TLoopbackAddress first{{}}, second{{}};
    const TLines lines = FindSites(Options({Adapter(first.Text(), "255.255.255.255", Host()),
                                            Adapter(second.Text(), "255.0.0.0", Host())}));
    // The first adapter's turn settles the entry: an answer from outside its network is listed as
    // .Error4 and no name is read. The second adapter would accept the address, but it is already
    // listed. Two adapters with two probes each make four.
    EXPECT_EQ(lines, (TLines{".Error4=" + Host()}));
    EXPECT_EQ(FSimulator.Probes().size(), 4U);
    EXPECT_TRUE(FSimulator.Requests().empty());
}

TEST_F(SiteFinder, AnAnswerAfterItsAdaptersTurnIsLookedAtWithTheNext)
{
    // The first adapter's turn ends 1000 ms after its first probe; the answer
    // comes at 1500 ms, while the second adapter (probing nobody) has its turn.
    FSimulator.SetSiteName(247, "SITE 1");
    FSimulator.SetProbeReply(30, {0, 0, 0, 0, 0, 0}, 1500);
    TLoopbackAddress other{{}};
    // An answer taken in the first adapter's own turn would give .Error4, as its network does not
    // hold the controller. Getting the name proves that the answer was judged by the second
    // adapter's network.
    TSiteFinderOptions options = Options({Adapter(other.Text(), "255.255.255.255", Host()),
                                          Adapter(Host(), "255.255.255.255", other.Text())});
    options.ProbePause = 500ms;
    EXPECT_EQ(FindSites(options), (TLines{"SITE 1=" + Host()}));
}

TEST_F(SiteFinder, AnAnswerAfterTheLastAdaptersTurnIsNotListed)
{
    // Two probes with a pause of 400 ms make a turn of 800 ms, so an answer after 50 ms is in time
    // and one after 1000 ms is not. The late case comes last, so its answers can't reach a later
    // search of this loop.
    for (const auto &[delay, listed] : {std::pair{50, true}, std::pair{1000, false}}) {
        FSimulator.SetProbeReply(30, {0, 0, 0, 0, 0, 0}, delay);
        TSiteFinderOptions options = Options();
        options.ProbePause = 400ms;
        EXPECT_EQ(FindSites(options).size(), listed ? 1U : 0U) << delay;
    }
}

TEST_F(SiteFinder, RecordsAnswersLongEnoughWithAHardwareAddressWithinTheFilter)
{
    struct Case {
        int length;
        std::vector<std::uint8_t> hardware;
        std::string start;
        std::string stop;
        bool recorded;
    };
    const std::string low = "00-00-00-00-00-00", high = "FF-FF-FF-FF-FF-FF";  // the built-in bounds
    const std::string start = "00-20-4A-01-02-03", stop = "00-20-4A-01-02-09";
    // An answer needs at least 30 bytes: 29 fail and 30 pass. Both filter bounds are inclusive,
    // and only the last four bytes are compared, so 4A010203 and 4A010209 pass while 4A010202 and
    // 4A01020A do not.
    const Case cases[] = {
        {20, {0, 0, 0, 0, 0, 0}, low, high, false},
        {29, {0, 0, 0, 0, 0, 0}, low, high, false},
        {30, {0, 0, 0, 0, 0, 0}, low, high, true},
        {30, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, low, high, true},
        {30, {0x00, 0x20, 0x4A, 0x01, 0x02, 0x02}, start, stop, false},
        {30, {0x00, 0x20, 0x4A, 0x01, 0x02, 0x03}, start, stop, true},
        {30, {0x00, 0x20, 0x4A, 0x01, 0x02, 0x09}, start, stop, true},
        {30, {0x00, 0x20, 0x4A, 0x01, 0x02, 0x0A}, start, stop, false},
        {30, {0xFF, 0xFF, 0x4A, 0x01, 0x02, 0x05}, start, stop, true},  // the first two bytes do not count
        {30, {0x00, 0x20, 0x4B, 0x01, 0x02, 0x05}, start, stop, false},
    };
    for (const Case &c : cases) {
        FSimulator.SetProbeReply(c.length, c.hardware);
        TSiteFinderOptions options = Options();
        options.MacFilterStart = c.start;
        options.MacFilterStop = c.stop;
        // Only the count is checked, since an accepted answer gets a line whether or not its name
        // can be read.
        EXPECT_EQ(FindSites(options).size(), c.recorded ? 1U : 0U)
            << c.length << " bytes, last " << int(c.hardware.back()) << " within " << c.start << " " << c.stop;
    }
}

TEST_F(SiteFinder, ReadsTheNameOrTellsWhyNot)
{
    std::vector<std::uint8_t> site1 = {0x20, 'S', 'I', 'T', 'E', ' ', '1'};
    // One count byte, 20 hex or 32, and 32 bytes of text: the six characters of the name and 26
    // NULs.
    site1.resize(33, 0);
    std::vector<std::uint8_t> nothing(33, 0);
    nothing[0] = 0x20;
    struct Case {
        const char *what;
        TR3300Script script;
        std::string name;
    };
    // .Error2 means that no reply came and .Error3 that the reply can't be used. Ten characters
    // are the shortest usable line: in ":F70301410" the count 01 takes just 41, the letter A, and
    // the final 0 is not part of the name. A count of 32 with two bytes behind it is refused.
    const Case cases[] = {
        {"NUL pairs dropped", {.Function = 3, .ReplyRaw = FrameText(3, site1)}, "SITE 1"},
        {"only NULs: an empty name", {.Function = 3, .ReplyRaw = FrameText(3, nothing)}, ""},
        {"Windows-1252", {.Function = 3, .ReplyRaw = FrameText(3, {4, 'C', 'a', 'f', 0xE9})}, "Café"},
        {"lower-case hex", {.Function = 3, .ReplyRaw = Lower(FrameText(3, site1))}, ".Error3"},
        {"function 04", {.Function = 3, .ReplyRaw = FrameText(4, site1)}, ".Error3"},
        {"nine characters", {.Function = 3, .ReplyRaw = ":F7030141\r\n"}, ".Error3"},
        {"ten characters", {.Function = 3, .ReplyRaw = ":F70301410\r\n"}, "A"},
        {"a byte count beyond the line", {.Function = 3, .ReplyRaw = FrameText(3, {0x20, 'A', 'B'})}, ".Error3"},
        {"connection closed", {.Function = 3, .Close = true}, ".Error2"},
        {"no reply within the read limit", {.Function = 3, .Silence = true}, ".Error2"},
    };
    for (const Case &c : cases) {
        FSimulator.Script(c.script);
        TSiteFinder finder(Options());
        EXPECT_EQ(finder.ReadSiteName(Host()), c.name) << c.what;
    }

    // Nothing listens on this address, so the connect itself fails, which is .Error1.
    TLoopbackAddress nobody{{}};
    EXPECT_EQ(TSiteFinder(Options()).ReadSiteName(nobody.Text()), ".Error1");
}

TEST_F(SiteFinder, GivesUpAConnectAfterASecond)
{
    TStalledListener stalled;
    TSiteFinderOptions options = Options();
    // Only the name port is redirected; ReadSiteName is called directly, so no probe is sent.
    options.SiteNamePort = stalled.Port();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(TSiteFinder(options).ReadSiteName("127.0.0.1"), ".Error1");
    const auto took = std::chrono::steady_clock::now() - started;
    // The lower bound shows that the connect was really waited for and not refused at once; the
    // upper one leaves a busy machine some room.
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 3s);
}

TEST(SiteFinderChecks, ReadsHardwareAddressesAndNetworks)
{
    // The first two bytes, 00-20, are dropped and the other four form an unsigned 32-bit number. A
    // digit that is not hexadecimal or a seventh group throws.
    EXPECT_EQ(TSiteFinder::MacToInt("00-20-4A-01-02-03"), 0x4A010203U);
    EXPECT_EQ(TSiteFinder::MacToInt("FF-FF-FF-FF-FF-FF"), 0xFFFFFFFFU);
    for (const char *bad : {"", "00-20-4A-01-02-0G", "00-20-4A-01-02-03-04"})
        EXPECT_THROW(TSiteFinder::MacToInt(bad), EConvertError) << bad;
    // The filter bounds are converted in the constructor, so a bad one fails there and not during
    // a search.
    EXPECT_THROW(TSiteFinder({.MacFilterStop = "none"}), EConvertError);

    EXPECT_TRUE(TSiteFinder::CheckSubnet("192.168.1.77", "192.168.1.0", "255.255.255.0"));
    EXPECT_FALSE(TSiteFinder::CheckSubnet("192.168.2.77", "192.168.1.0", "255.255.255.0"));
    EXPECT_TRUE(TSiteFinder::CheckSubnet("10.1.2.3", "10.0.0.0", "255.0.0.0"));
    EXPECT_FALSE(TSiteFinder::CheckSubnet("not an address", "10.0.0.0", "255.0.0.0"));
}

} // namespace
