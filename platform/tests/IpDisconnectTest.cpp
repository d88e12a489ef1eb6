#include "platform/uIpDisconnect.h"
#include "testing/uLoopbackAddress.h"
#include "testing/uLoopbackConnection.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(IpDisconnect, DropsTheLiveConnectionToTheRemoteEnd)
{
    if (!HasNetAdminCapability())
        GTEST_SKIP() << "dropping a connection needs CAP_NET_ADMIN";
    TLoopbackAddress address({});
    TLoopbackConnection connection(address.Text());
    ASSERT_TRUE(connection.ClientOpen());

    const int result = DisconnectIp(connection.Address(), connection.Port());
    if (result == EOPNOTSUPP)
        GTEST_SKIP() << "the kernel cannot destroy sockets (CONFIG_INET_DIAG_DESTROY)";
    ASSERT_EQ(result, 0);
    EXPECT_EQ(connection.ClientReadError(), ECONNABORTED);
}

TEST(IpDisconnect, NothingMatchingGivesOneAndLeavesTheConnection)
{
    TLoopbackAddress address({});
    TLoopbackConnection connection(address.Text());
    const struct {
        std::string Address;
        int Port;
    } cases[] = {
        {"", 0},
        {"not an address", connection.Port()},
        {connection.Address(), connection.Port() == 65535 ? 65534 : connection.Port() + 1},
        {connection.Address(), 0},
        {connection.Address(), connection.Port() + 65536},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Address + ":" + std::to_string(c.Port));
        EXPECT_EQ(DisconnectIp(c.Address, c.Port), 1);
    }
    EXPECT_TRUE(connection.ClientOpen());
}

} // namespace
