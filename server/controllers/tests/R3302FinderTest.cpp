#include "server/controllers/uR3302Finder.h"

#include "testing/uR3302Simulator.h"

#include <gtest/gtest.h>

#include <chrono>

#include <string>

namespace {

std::vector<std::uint8_t> Bytes(const std::string &text)
{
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
    EXPECT_TRUE(IsR3302Reply(Bytes(std::string("\x00\x00\x84\x00\x0CR3302-000001\x05_http", 23))));
    EXPECT_TRUE(IsR3302Reply(Bytes(std::string("xx\0R3302", 8))));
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
        return {.Adapters = [adapters] { return adapters; },
                .HostAddresses = std::vector<std::string>{},
                .QueryPort = FSimulator.MdnsPort(),
                .CollectTime = 1500ms};
    }

    TR3302Simulator FSimulator{{.MdnsPort = 0}};
};

TEST_F(R3302Finder, QueriesFromTheAdapterPortAndListsEachAnsweringControllerOnce)
{
    FSimulator.SetMdnsReply({.Copies = 3});
    TR3302Finder finder(Options({platform::MakeNetworkAdaptor(FSimulator.Address(), "255.255.255.255", false),
                                 platform::MakeNetworkAdaptor(FSimulator.Address(), "255.255.255.255")}));
    finder.FindR3302s();

    ASSERT_EQ(finder.R3302s().size(), 1U);
    EXPECT_EQ(finder.R3302s()[0].IpAddress, FSimulator.Address());
    EXPECT_EQ(finder.R3302s()[0].PlatformId, -1);
    const std::vector<TR3302MdnsQuery> queries = FSimulator.MdnsQueries();
    ASSERT_EQ(queries.size(), 1U);  // the disabled adapter at index 0 sends nothing
    EXPECT_EQ(queries[0].Host, FSimulator.Address());
    EXPECT_EQ(queries[0].Port, 10049);
    EXPECT_EQ(queries[0].Data, BuildR3302Query());
}

TEST_F(R3302Finder, IgnoresRepliesThatDoNotNameTheModelAndThoseAfterTheCollection)
{
    FSimulator.SetMdnsReply({.Raw = std::string("printer._http._tcp.local")});
    TR3302Finder finder(Options({platform::MakeNetworkAdaptor(FSimulator.Address(), "255.255.255.255")}));
    finder.FindR3302s();
    EXPECT_TRUE(finder.R3302s().empty());

    FSimulator.SetMdnsReply({.DelayMs = 2500});
    finder.FindR3302s();
    EXPECT_TRUE(finder.R3302s().empty());
    EXPECT_EQ(FSimulator.MdnsQueries().size(), 2U);
}

} // namespace
