#include "platform/uNetworkAdapters.h"
#include "platform/uPlatformError.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using platform::NetworkAdaptor;

// The loopback interface is always there: up, without broadcast, and still
// listed, since discovery counts such interfaces in its port numbering.
TEST(NetworkAdapters, ListsTheLoopbackInterfaceThatCannotBroadcast)
{
    const std::vector<NetworkAdaptor> adaptors = platform::EnumInterfaces();
    const auto loopback = std::find_if(adaptors.begin(), adaptors.end(),
                                       [](const NetworkAdaptor &a) { return a.ip == "127.0.0.1"; });
    ASSERT_NE(loopback, adaptors.end());
    EXPECT_TRUE(loopback->enabled);
    EXPECT_FALSE(loopback->broadcastable);
    EXPECT_EQ(loopback->broadcast, "");
    EXPECT_EQ(loopback->subnet, "255.0.0.0");
    EXPECT_EQ(loopback->net_address, "127.0.0.0");
    EXPECT_EQ(loopback->net_broadcast, "127.255.255.255");
}

TEST(NetworkAdapters, ComputesNetworkAndDirectedBroadcast)
{
    struct Case {
        const char *ip, *subnet, *network, *broadcast;
    };
    for (const Case &c : {Case{"192.168.10.37", "255.255.255.0", "192.168.10.0", "192.168.10.255"},
                          Case{"10.1.200.9", "255.255.252.0", "10.1.200.0", "10.1.203.255"},
                          Case{"127.0.0.7", "255.255.255.255", "127.0.0.7", "127.0.0.7"},
                          Case{"172.16.5.5", "0.0.0.0", "0.0.0.0", "255.255.255.255"}}) {
        const NetworkAdaptor adaptor = platform::MakeNetworkAdaptor(c.ip, c.subnet);
        EXPECT_EQ(adaptor.net_address, c.network) << c.ip << "/" << c.subnet;
        EXPECT_EQ(adaptor.net_broadcast, c.broadcast) << c.ip << "/" << c.subnet;
        EXPECT_EQ(adaptor.broadcast, c.broadcast) << c.ip << "/" << c.subnet;
    }
    for (const char *bad : {"", "300.1.1.1", "10.0.0", "::1"})
        EXPECT_THROW((void)platform::MakeNetworkAdaptor(bad, "255.0.0.0"), platform::EPlatformError) << bad;
}

} // namespace
