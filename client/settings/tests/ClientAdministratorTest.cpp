#include "client/foundation/uClientAdministrator.h"
#include "client/settings/tests/SettingsWorld.h"

#include <gtest/gtest.h>

namespace {

// The logged-in operator's administrator rule against the world's users.
class ClientAdministrator : public SettingsWorld {};

TEST_F(ClientAdministrator, OnlyTheLevelNamedAdminCounts)
{
    const struct {
        const TDaemonUser &User;
        bool Administrator;
    } cases[] = {{Admin(), true}, {User(), false}, {Guest(), false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.User.Name);
        LogInAs(c.User);
        EXPECT_EQ(LoggedInUserIsAdministrator(), c.Administrator);
    }
}

} // namespace
