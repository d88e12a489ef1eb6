#include "testing/uLoopbackAddress.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A listener on a free port of every local address; closed with the object.
class TWildcardListener {
public:
    TWildcardListener()
    {
        FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        socklen_t size = sizeof address;
        if (::bind(FFd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 && ::listen(FFd, 1) == 0 &&
            ::getsockname(FFd, reinterpret_cast<sockaddr *>(&address), &size) == 0)
            FPort = ntohs(address.sin_port);
    }
    ~TWildcardListener() { ::close(FFd); }
    TWildcardListener(const TWildcardListener &) = delete;
    TWildcardListener &operator=(const TWildcardListener &) = delete;

    int Port() const { return FPort; }

private:
    int FFd = -1;
    int FPort = 0;
};

TEST(LoopbackAddressTest, EachHolderHasAnAddressOfItsOwnWhosePortsAreFree)
{
    TWildcardListener listener;
    ASSERT_NE(listener.Port(), 0);

    const TLoopbackAddress first({80, 443});
    const TLoopbackAddress second({80, 443});
    EXPECT_THAT(first.Text(), ::testing::MatchesRegex(R"(127\.0\.0\.[0-9]+)"));
    EXPECT_NE(first.Text(), "127.0.0.1");
    EXPECT_NE(first.Text(), second.Text());

    // The listener holds its port on every address: none is free for it.
    EXPECT_EQ(ErrorOf([&] { TLoopbackAddress taken({listener.Port()}); }),
              "ELoopbackAddress: No loopback address 127.0.0.2-254 is free");
}

} // namespace
