#pragma once

#include "KroShare/uKroChallenge.h"
#include "KroShare/uVeltoSecurity.h"
#include "model/users/uAccessLevel.h"
#include "model/users/uCvUser.h"
#include "server/calls/uCVTCPConnectionManager.h"
#include "server/engine/tests/EngineOperations.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "server/uInitialiseSecuritySettings.h"
#include "testing/uTestSupport.h"

#include <stdlib.h>

#include <string>

using namespace kroshare;
using namespace model;
using namespace server;

// A scratch database seeded as a server start seeds a new one (levels Guest,
// User and Admin with their rights, the shared account GLOBAL at Admin), an
// engine with a cache of its own on it, the services over the process's
// settings or over those given (which must outlive the fixture), and users
// added on demand.
class CallsDatabase : public EngineOperations {
protected:
    static constexpr const char *GlobalPassword = "Gl0bal-seed-7Qx";

    struct TTestUser {
        int UserID = 0;
        int PasswordID = 0;
        std::string Name;     // as stored: upper case
        std::string Password; // in clear
        int AccessLevelID = 0;
        std::string AccessLevelName;
        std::string Hash() const { return GetPasswordHash(Name, Password); }
    };

    explicit CallsDatabase(const TServerParameters &settings = ServerParameters()) : EngineOperations(settings)
    {
        ::setenv("VELTO_MACHINE_KEY", FTemp.File("machine.key").c_str(), 1);
        {
            TVeltoSecurity store(FCredentials);
            store.WriteData(VeltoSecuritySlot::GlobalAccountPassword, GlobalPassword);
            store.SaveToFile();
        }
        TInitialiseSecuritySettings(FServices, FCredentials, FCache).InitialiseSecuritySettings();
    }
    ~CallsDatabase() override { ::unsetenv("VELTO_MACHINE_KEY"); }

    int LevelID(const std::string &name) { return FEngine.Users().GetAccessLevelIdByName(name); }

    // A stored user of the level (by name; an unknown name stores the key
    // given) with its password set.
    TTestUser AddUser(const std::string &name, const std::string &levelName, const std::string &password,
                      int unknownLevel = 9999)
    {
        TTestUser added;
        added.AccessLevelID = LevelID(levelName);
        if (added.AccessLevelID <= 0)
            added.AccessLevelID = unknownLevel;
        else
            added.AccessLevelName = levelName;
        auto user = TCvUser::Create();
        user->SetUserName(name);
        user->SetAccessLevel(added.AccessLevelID);
        user->EndUpdate();
        FEngine.Users().SaveUser(*user);
        added.UserID = user->GetUserID();
        added.PasswordID = user->GetUserPasswordID();
        added.Name = user->GetUserName();
        added.Password = password;
        FEngine.Users().SaveUserPassword(added.PasswordID, added.Hash());
        return added;
    }

    // The connection's view of the user once logged in.
    static TCvConnectionUser AsConnectionUser(const TTestUser &user)
    {
        return {user.UserID, user.Name, user.AccessLevelID, user.AccessLevelName, user.PasswordID, false};
    }

    TTempFolder FTemp;
    const std::string FCredentials = FTemp.File("security.dat");
};
