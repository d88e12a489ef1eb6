#include "client/testkit/CallSideLogin.h"

#include "KroShare/uKroChallenge.h"
#include "model/users/uAccessLevel.h"
#include "model/users/uCvUser.h"
#include "model/users/uVeltoAction.h"
#include "model/users/uVeltoActionSetting.h"
#include "protocol/uCvProtocolErrors.h"
#include "protocol/uCvServerModule.h"
#include "server/calls/uCompanyLogoImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

namespace {

// The user and rights stubs against the running server, as the
// administrator and as a guest.
class ServerModuleUsers : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite()
    {
        R3300HandlerCalls::SetUpTestSuite();
        FAdmin = std::make_unique<TCvServerModule>(LogInCallSide(World(), World().Admin()));
    }
    static void TearDownTestSuite()
    {
        FAdmin.reset();
        R3300HandlerCalls::TearDownTestSuite();
    }

    static TCvServerModule &Admin() { return *FAdmin; }

    // A call that must be answered: a stub that read too much or too little
    // leaves the stream out of step and this fails.
    static void ExpectInStep(TCvServerModule &module)
    {
        std::string version;
        EXPECT_NO_THROW(module.Connection().Call("RPC_SERVERVERSION", {},
                                                 [&](TCvParamRIndyCompression &r) { version = r.GetParam(); }));
        EXPECT_FALSE(version.empty());
    }

    template <class TList>
    static std::vector<std::string> Names(const TList &list, std::function<std::string(const TItem &)> name)
    {
        std::vector<std::string> names;
        for (int i = 0; i < list.Count(); ++i)
            names.push_back(name(*list.GetItem(i)));
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::vector<std::string> UserNames()
    {
        TCvUsers users;
        Admin().GetUsers(users);
        return Names(users, [](const TItem &u) { return static_cast<const TCvUser &>(u).GetUserName(); });
    }
    static std::vector<std::string> LevelNames()
    {
        TAccessLevels levels;
        Admin().GetAccessLevels(levels);
        return Names(levels, [](const TItem &l) { return static_cast<const TAccessLevel &>(l).GetName(); });
    }
    static int LevelId(const std::string &name)
    {
        TAccessLevels levels;
        Admin().GetAccessLevels(levels);
        for (const TAccessLevel *level : levels.Records())
            if (level->GetName() == name)
                return level->GetAccessLevelID();
        return -1;
    }
    static TCvUser *UserNamed(TCvUsers &users, const std::string &name)
    {
        Admin().GetUsers(users);
        for (TCvUser *user : users.Records())
            if (user->GetUserName() == name)
                return user;
        return nullptr;
    }
    // Whether the stored password of the record is the password, by the
    // server's answer to a fresh challenge.
    static bool HasPassword(int passwordId, const std::string &userName, const std::string &password)
    {
        const TCvServerModule::TPasswordAnswer answer = Admin().GetPassword(passwordId);
        return answer.Response == GetRandomChallenge(GetPasswordHash(userName, password), answer.Challenge);
    }
    static std::string FirstActionDescription()
    {
        TVeltoActions actions;
        Admin().GetVeltoActions(actions);
        return actions.GetItem(0)->GetDescription();
    }

    // The Worker's password as now stored; the administrator's table sets
    // a new one.
    static inline std::string FWorkerPassword;
    static inline std::unique_ptr<TCvServerModule> FAdmin;
};

template <class T>
std::unique_ptr<T> Record(const std::function<void(T &)> &fill)
{
    std::unique_ptr<T> record = T::Create();
    fill(*record);
    record->EndUpdate();
    return record;
}

TEST_F(ServerModuleUsers, TheAdministratorsStubsReadAndChangeUsersLevelsAndRights)
{
    if (FWorkerPassword.empty())
        FWorkerPassword = World().User().Password;
    const struct {
        const char *Stub;
        std::function<void()> Run;
    } rows[] = {
        {"GetUsers clears the list",
         [] {
             TCvUsers users;
             users.Add()->EndUpdate();
             Admin().GetUsers(users);
             EXPECT_EQ(Names(users, [](const TItem &u) { return static_cast<const TCvUser &>(u).GetUserName(); }),
                       (std::vector<std::string>{"CHIEF", "GLOBAL", "VISITOR", "WORKER"}));
         }},
        {"GetUser",
         [] {
             auto user = Record<TCvUser>([](TCvUser &) {});
             Admin().GetUser(World().Guest().UserID, *user);
             EXPECT_EQ(user->GetUserName(), "VISITOR");
             EXPECT_EQ(user->GetUserPasswordID(), World().Guest().PasswordID);
         }},
        {"SaveUser, DeleteUser",
         [] {
             Admin().SaveUser(*Record<TCvUser>([](TCvUser &u) {
                 u.SetUserName("Throwaway");
                 u.SetAccessLevel(LevelId("Guest"));
             }));
             ExpectInStep(Admin());
             TCvUsers users;
             const TCvUser *saved = UserNamed(users, "THROWAWAY");
             ASSERT_TRUE(saved);
             Admin().DeleteUser(saved->GetUserID());
             EXPECT_EQ(UserNames(), (std::vector<std::string>{"CHIEF", "GLOBAL", "VISITOR", "WORKER"}));
         }},
        {"SetPassword, GetPassword",
         [] {
             auto worker = Record<TCvUser>([](TCvUser &) {});
             Admin().GetUser(World().User().UserID, *worker);
             Admin().SetPassword(*worker, "N3w-worker-pw");
             FWorkerPassword = "N3w-worker-pw";
             ExpectInStep(Admin());
             const TCvServerModule::TPasswordAnswer first = Admin().GetPassword(World().User().PasswordID);
             const TCvServerModule::TPasswordAnswer second = Admin().GetPassword(World().User().PasswordID);
             EXPECT_EQ(first.Challenge.size(), 38u) << first.Challenge;
             EXPECT_NE(first.Challenge, second.Challenge) << "a fresh challenge each time";
             EXPECT_EQ(first.Response,
                       GetRandomChallenge(GetPasswordHash("WORKER", "N3w-worker-pw"), first.Challenge));
         }},
        {"GetAccessLevels clears the list, GetAccessLevel",
         [] {
             TAccessLevels levels;
             levels.Add()->EndUpdate();
             Admin().GetAccessLevels(levels);
             EXPECT_EQ(Names(levels, [](const TItem &l) { return static_cast<const TAccessLevel &>(l).GetName(); }),
                       (std::vector<std::string>{"Admin", "Guest", "User"}));
             auto level = Record<TAccessLevel>([](TAccessLevel &) {});
             Admin().GetAccessLevel(LevelId("User"), *level);
             EXPECT_EQ(level->GetName(), "User");
         }},
        {"SetAccessLevel, DeleteAccessLevel without reply",
         [] {
             Admin().SetAccessLevel(*Record<TAccessLevel>([](TAccessLevel &l) { l.SetName("Throwaway"); }));
             ExpectInStep(Admin());
             const int added = LevelId("Throwaway");
             ASSERT_GT(added, 0);
             Admin().DeleteAccessLevel(added);
             ExpectInStep(Admin());
             EXPECT_EQ(LevelNames(), (std::vector<std::string>{"Admin", "Guest", "User"}));
         }},
        {"GetVeltoActions appends, SetVeltoAction without reply",
         [] {
             TVeltoActions actions;
             actions.Add()->EndUpdate();
             Admin().GetVeltoActions(actions);
             ASSERT_GT(actions.Count(), 2);
             EXPECT_EQ(actions.GetItem(0)->GetName(), "") << "the record that was there stays first";
             TVeltoAction *action = actions.GetItem(1);
             const std::string description = action->GetDescription();
             action->BeginUpdate();
             action->SetDescription("Changed by the table");
             action->EndUpdate();
             Admin().SetVeltoAction(*action);
             ExpectInStep(Admin());
             EXPECT_EQ(FirstActionDescription(), "Changed by the table");
             action->BeginUpdate();
             action->SetDescription(description);
             action->EndUpdate();
             Admin().SetVeltoAction(*action);
         }},
        {"GetVeltoActionSettings filtered and all clear the list, GetVeltoActionSetting, SetVeltoActionSetting",
         [] {
             const int guest = LevelId("Guest");
             TVeltoActionSettings filtered;
             filtered.Add()->EndUpdate();
             Admin().GetVeltoActionSettings(guest, filtered);
             ASSERT_GT(filtered.Count(), 0);
             for (const TVeltoActionSetting *setting : filtered.Records())
                 EXPECT_EQ(setting->GetAccessLevelID(), guest);
             TVeltoActionSettings all;
             all.Add()->EndUpdate();
             Admin().GetVeltoActionSettings(all);
             EXPECT_GT(all.Count(), filtered.Count());
             for (const TVeltoActionSetting *setting : all.Records())
                 EXPECT_GT(setting->GetVeltoActionSettingID(), 0) << "the record that was there is gone";
             for (const TVeltoActionSetting *setting : filtered.Records())
                 EXPECT_TRUE(all.GetItemByPrimaryKey(setting->GetVeltoActionSettingID()));

             TVeltoActionSetting *first = filtered.GetItem(0);
             first->BeginUpdate();
             first->SetSettings(first->GetSettings() + ",Table=True");
             first->EndUpdate();
             Admin().SetVeltoActionSetting(*first);
             ExpectInStep(Admin());
             auto read = Record<TVeltoActionSetting>([](TVeltoActionSetting &) {});
             Admin().GetVeltoActionSetting(first->GetVeltoActionSettingID(), *read);
             EXPECT_EQ(read->GetSettings(), first->GetSettings());
             EXPECT_EQ(read->GetAccessLevelID(), guest);
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Stub);
        try {
            row.Run();
        } catch (const std::exception &e) {
            ADD_FAILURE() << "raised " << e.what();
        }
        ExpectInStep(Admin());
    }
}

// A guest may change no user, level, right, logo, and no password but its
// own: each refusal raises the server's text, and nothing is stored.
TEST_F(ServerModuleUsers, AGuestsChangesAreRefusedAndStoreNothing)
{
    if (FWorkerPassword.empty())
        FWorkerPassword = World().User().Password;
    TCvServerModule guest(LogInCallSide(World(), World().Guest()));
    auto worker = Record<TCvUser>([](TCvUser &) {});
    Admin().GetUser(World().User().UserID, *worker);
    const std::vector<std::string> users = UserNames();
    const std::vector<std::string> levels = LevelNames();
    const std::string description = FirstActionDescription();
    const struct {
        const char *Call;
        std::function<void()> Run;
    } refused[] = {
        {"RPC_SAVEUSER",
         [&] {
             guest.SaveUser(*Record<TCvUser>([](TCvUser &u) {
                 u.SetUserName("Intruder");
                 u.SetAccessLevel(LevelId("Admin"));
             }));
         }},
        {"RPC_SECURITY_SETACCESSLEVEL",
         [&] { guest.SetAccessLevel(*Record<TAccessLevel>([](TAccessLevel &l) { l.SetName("Superusers"); })); }},
        {"RPC_SETPASSWORD", [&] { guest.SetPassword(*worker, "St0len-pw"); }},
        {"RPC_GETPASSWORD", [&] { guest.GetPassword(World().User().PasswordID); }},
        {"RPC_UPLOADCOMPANYLOGO",
         [&] { guest.UploadCompanyLogo("Intruder", EncodeBitmap({2, 2, std::vector<std::uint8_t>(12, 90)})); }},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.Call);
        try {
            r.Run();
            ADD_FAILURE() << "not refused";
        } catch (const ERPCServerException &e) {
            EXPECT_EQ(std::string(e.what()), std::string("Access denied: ") + r.Call);
        }
        ExpectInStep(guest);
    }
    EXPECT_EQ(UserNames(), users);
    EXPECT_EQ(LevelNames(), levels);
    EXPECT_TRUE(HasPassword(World().User().PasswordID, "WORKER", FWorkerPassword));
    std::string bitmap = "untouched";
    EXPECT_FALSE(Admin().GetCompanyLogo("Intruder", bitmap));
    EXPECT_EQ(bitmap, "untouched");

    // One way: the server answers no refusal either, and the stream stays in
    // step for the next call.
    TVeltoActions actions;
    Admin().GetVeltoActions(actions);
    TVeltoAction *action = actions.GetItem(0);
    action->BeginUpdate();
    action->SetDescription("Changed by a guest");
    action->EndUpdate();
    EXPECT_NO_THROW(guest.SetVeltoAction(*action));
    ExpectInStep(guest);
    EXPECT_EQ(FirstActionDescription(), description);
}

} // namespace
