#include "server/calls/tests/CallServerFixture.h"

#include <gtest/gtest.h>

namespace {

class Login : public CallServerFixture {
protected:
    void SetUp() override { FServer.SetActive(true); }

    TTestUser FUser = AddUser("Operator", "User", "0per-at0r");
    TCvVeltoBORemoteProcManager FServer{LoopbackOptions(), FCache};
};

TEST_F(Login, AStoredUserLogsInOverTlsSrpWithTheNameInLowerCase)
{
    for (const bool legacy : {false, true})
        for (const bool notification : {false, true}) {
            SCOPED_TRACE(std::to_string(legacy) + std::to_string(notification));
            auto client = LogIn(FServer, "operator", FUser.Password, notification, legacy);
            EXPECT_TRUE(FServer.WaitForConnectionCount(1, Limit));
            client->Abort();
            client.reset();
            EXPECT_TRUE(FServer.WaitForConnectionCount(0, Limit));
        }
}

} // namespace
