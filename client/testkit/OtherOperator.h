#pragma once

#include "client/testkit/CallSideLogin.h"
#include "KroShare/uKroStrings.h"
#include "model/jobs/uReportItem.h"
#include "model/users/uCvUser.h"
#include "model/users/uVeltoActionSetting.h"
#include "protocol/uCvServerModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;

// The kit's world with another operator's client logged in as Admin beside
// the one under test, for the changes that reach the client under test
// only through the server's notifications. The other client lives as long
// as the suite; its calls are made from the test's thread.
class TOtherOperatorCalls : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite()
    {
        R3300HandlerCalls::SetUpTestSuite();
        LogInOtherClient();
    }
    static void SetUpTestSuite(std::vector<TServerDaemon::TSetting> settings, TR3300HandlerWorld::TStoreHook store)
    {
        R3300HandlerCalls::SetUpTestSuite(std::move(settings), std::move(store));
        LogInOtherClient();
    }
    static void TearDownTestSuite()
    {
        FOtherClient.reset();
        R3300HandlerCalls::TearDownTestSuite();
    }

    static TCvServerModule &OtherClient() { return *FOtherClient; }

    // The other operator sets the level's right to the action: allowed, or
    // denied and still shown. Fails the test when the level has no setting
    // of the action.
    static void SetLevelRight(int level, int code, bool allowed)
    {
        TVeltoActionSettings settings;
        OtherClient().GetVeltoActionSettings(level, settings);
        for (TVeltoActionSetting *setting : settings.Records())
            if (setting->GetVeltoActionCode() == code) {
                setting->SetSettings(EncodeVeltoActionSettings(allowed, true));
                OtherClient().SetVeltoActionSetting(*setting);
                // The store has no reply: read back on the same connection,
                // so the change is in force before the next call or login.
                const std::unique_ptr<TVeltoActionSetting> stored = TVeltoActionSetting::Create();
                OtherClient().GetVeltoActionSetting(setting->GetVeltoActionSettingID(), *stored);
                ASSERT_EQ(stored->GetSettings(), setting->GetSettings());
                return;
            }
        FAIL() << "the level has no setting of " << code;
    }
    static int AccessLevelOf(int userId)
    {
        const std::unique_ptr<TCvUser> user = TCvUser::Create();
        OtherClient().GetUser(userId, *user);
        return user->GetAccessLevel();
    }
    // How many report items the server holds for the user.
    static int ReportItemCount(const std::string &userName)
    {
        TReportItems items;
        OtherClient().GetReportItems(UpperCase(userName), items);
        return items.Count();
    }

private:
    static void LogInOtherClient()
    {
        FOtherClient = std::make_unique<TCvServerModule>(LogInCallSide(World(), World().Admin()));
    }

    static inline std::unique_ptr<TCvServerModule> FOtherClient;
};
