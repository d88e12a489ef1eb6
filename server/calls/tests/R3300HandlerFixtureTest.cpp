#include "server/calls/tests/R3300HandlerFixture.h"

using namespace server;

namespace {

// The world the controller handler's tests share: the users it stores log
// in to the running program, and a wrong password is refused.
TEST_F(R3300HandlerCalls, TheStoredUsersLogInToTheRunningServer)
{
    for (const TDaemonUser *user : {&World().Guest(), &World().User(), &World().Admin()}) {
        SCOPED_TRACE(user->Name);
        EXPECT_NO_THROW(World().LogIn(*user));
        EXPECT_ANY_THROW(World().LogIn(user->Name, user->Password + "x"));
    }
    EXPECT_NO_THROW(World().LogInAsGlobal());
    EXPECT_GT(World().R3300(), 0);
    EXPECT_GT(World().R3302(), World().R3300());
}

} // namespace
