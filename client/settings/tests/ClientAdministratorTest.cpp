#include "client/foundation/uClientAdministrator.h"
#include "client/settings/tests/SettingsWorld.h"
#include "model/users/uAccessLevel.h"
#include "model/users/uCvUser.h"
#include "model/users/uUserPassword.h"
#include "server/engine/uGlobalDataCache.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <gtest/gtest.h>

#include <string>

using namespace model;
using namespace server;

namespace {

// The settings world with two levels whose names only look like the
// administrator's, each with a user of its own, stored beside the seed
// (the server would refuse the first, which differs from "Admin" by case
// alone).
class ClientAdministrator : public SettingsWorld {
protected:
    static void SetUpTestSuite()
    {
        SetUpSettingsWorld({}, [](TR3300HandlerWorld &) {
            TGlobalDataCache cache;
            const TServerServices services(ServerParameters());
            TVeltoServerEngine engine(cache, services);
            FLowerCase = LookAlike(engine, "admin", "Deputy", "D3puty-pw");
            FTrailingBlank = LookAlike(engine, "Admin ", "Second", "S3cond-pw");
        });
    }

    static TDaemonUser LookAlike(TVeltoServerEngine &engine, const std::string &levelName, const std::string &name,
                                 const std::string &password)
    {
        const int level = Stored<TAccessLevel>([&](TAccessLevel &record) { record.SetName(levelName); });
        auto user = TCvUser::Create();
        user->SetUserName(name);
        user->SetAccessLevel(level);
        user->EndUpdate();
        engine.Users().SaveUser(*user);
        TDaemonUser added{user->GetUserName(), password, user->GetUserID(), user->GetUserPasswordID()};
        engine.Users().SaveUserPassword(added.PasswordID, GetPasswordHash(UpperCase(added.Name), password));
        return added;
    }

    static inline TDaemonUser FLowerCase, FTrailingBlank;
};

// Letter case and blanks count, as on the server.
TEST_F(ClientAdministrator, OnlyTheLevelNamedAdminCounts)
{
    const struct {
        const TDaemonUser &User;
        bool Administrator;
    } cases[] = {{Admin(), true}, {User(), false}, {Guest(), false}, {FLowerCase, false}, {FTrailingBlank, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.User.Name);
        LogInAs(c.User);
        EXPECT_EQ(LoggedInUserIsAdministrator(), c.Administrator);
    }
}

} // namespace
