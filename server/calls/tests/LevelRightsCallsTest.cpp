#include "server/calls/tests/R3300HandlerFixture.h"

#include "KroShare/uIntegerList.h"
#include "model/users/uAccessLevel.h"
#include "model/users/uVeltoAction.h"
#include "model/users/uVeltoActionSetting.h"
#include "server/calls/tests/HandlerCallHelpers.h"
#include "server/calls/uCvHandlerRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

// What an administrator changes in users, levels and rights counts at the
// next call of a user already logged in, on the connection it has: a
// demotion is refused there and a promotion granted, as the running server
// answers them.
class LevelRightsCalls : public R3300HandlerCalls {
protected:
    void SetUp() override { FGlobal = World().LogInAsGlobal(); }

    struct TGuardedCall {
        const char *Call;
        TRequest Request;
    };
    // Needs User's reset rights (either of two), which Guest lacks.
    static TGuardedCall Reset() { return {"RPC_SITECONNSTATS_RESETSITE", [](auto &w) { w.AddInteger(987654); }}; }
    // Administrator only.
    static TGuardedCall ListLogFiles() { return {"RPC_LIST_LOG_FILES", [](auto &w) { w.AddBoolean(false); }}; }
    // Needs a right that Guest holds as well.
    static TGuardedCall MemoryCheck()
    {
        return {"RPC_FORCESITEMEMORYCHECK", [](auto &w) {
                    w.AddInteger(World().R3300());
                    w.AddInteger(0);
                    w.AddIntegers(ListOf({1}));
                    w.AddBoolean(false);
                }};
    }

    // The refusal, or nothing when the call passed.
    static std::optional<std::string> Answer(TCvClientConnection &client, const TGuardedCall &call)
    {
        return ErrorReply(client, call.Call, call.Request);
    }
    static std::string Refusal(const TGuardedCall &call) { return std::string("Access denied: ") + call.Call; }

    // ---- what the administrator does, as its client does it ----

    int LevelKey(const std::string &name)
    {
        TAccessLevels levels;
        FGlobal->Call("RPC_SECURITY_GETACCESSLEVELS", {}, [&](auto &r) { r.GetItems(levels); });
        for (const TAccessLevel *level : levels.Records())
            if (level->GetName() == name)
                return level->GetAccessLevelID();
        return 0;
    }

    void MoveUser(int userId, const std::string &level)
    {
        std::unique_ptr<TCvUser> user;
        FGlobal->Call(
            "RPC_GETUSER", [&](auto &w) { w.AddInteger(userId); },
            [&](auto &r) { user = RecordAs<TCvUser>(r.GetItem()); });
        ASSERT_TRUE(user);
        const int key = LevelKey(level);
        ASSERT_GT(key, 0) << level;
        user->BeginUpdate();
        user->SetAccessLevel(key);
        user->EndUpdate();
        bool saved = false;
        FGlobal->Call(
            "RPC_SAVEUSER", [&](auto &w) { w.AddItem(user.get()); }, [&](auto &r) { saved = r.GetBoolean(); });
        EXPECT_TRUE(saved);
    }

    void SwitchRights(const std::string &level, std::initializer_list<TVeltoActionCode> actions, bool enabled)
    {
        const int key = LevelKey(level);
        TVeltoActionSettings settings;
        FGlobal->Call(
            "RPC_SECURITY_GETVELTOACTIONSETTINGSFILTERED", [&](auto &w) { w.AddInteger(key); },
            [&](auto &r) { r.GetItems(settings); });
        int switched = 0;
        for (TVeltoActionSetting *setting : settings.Records())
            if (std::ranges::find(actions, setting->GetVeltoActionCode()) != actions.end()) {
                setting->BeginUpdate();
                setting->SetSettings(EncodeVeltoActionSettings(enabled, true));
                setting->EndUpdate();
                // Without reply: the call after it tells that it was made.
                FGlobal->Call("RPC_SECURITY_SETVELTOACTIONSETTING", [&](auto &w) { w.AddItem(setting); });
                FGlobal->Call(
                    "RPC_SECURITY_GETVELTOACTIONSETTING",
                    [&](auto &w) { w.AddInteger(setting->GetVeltoActionSettingID()); },
                    [&](auto &r) {
                        EXPECT_EQ(RecordAs<TVeltoActionSetting>(r.GetItem())->GetSettings(), setting->GetSettings());
                    });
                ++switched;
            }
        EXPECT_EQ(switched, static_cast<int>(actions.size())) << level;
    }

    void AddLevel(const std::string &name)
    {
        auto level = TAccessLevel::Create();
        level->SetName(name);
        level->EndUpdate();
        FGlobal->Call("RPC_SECURITY_SETACCESSLEVEL", [&](auto &w) { w.AddItem(level.get()); },
                      [](auto &r) { EXPECT_TRUE(r.GetBoolean()); });
    }

    void DeleteLevel(const std::string &name)
    {
        const int key = LevelKey(name);
        // Without reply: the look-up after it tells that it was made.
        FGlobal->Call("RPC_SECURITY_DELETEACCESSLEVEL", [&](auto &w) { w.AddInteger(key); });
        EXPECT_EQ(LevelKey(name), 0);
    }

    // A new user of the level with its password set.
    TDaemonUser AddUser(const std::string &name, const std::string &level, const std::string &password)
    {
        const int key = LevelKey(level);
        auto user = TCvUser::Create();
        user->SetUserName(name);
        user->SetAccessLevel(key);
        user->EndUpdate();
        FGlobal->Call("RPC_SAVEUSER", [&](auto &w) { w.AddItem(user.get()); },
                      [](auto &r) { EXPECT_TRUE(r.GetBoolean()); });
        TCvUsers users;
        FGlobal->Call("RPC_GETUSERS", {}, [&](auto &r) { r.GetItems(users); });
        TDaemonUser added{UpperCase(name), password};
        for (const TCvUser *stored : users.Records())
            if (stored->GetUserName() == added.Name) {
                added.UserID = stored->GetUserID();
                added.PasswordID = stored->GetUserPasswordID();
            }
        FGlobal->Call(
            "RPC_SETPASSWORD",
            [&](auto &w) {
                w.AddInteger(added.PasswordID);
                w.AddParam(GetPasswordHash(added.Name, password));
            },
            [](auto &r) { EXPECT_TRUE(r.GetBoolean()); });
        return added;
    }

    std::unique_ptr<TCvClientConnection> FGlobal;
};

TEST_F(LevelRightsCalls, ADemotionIsRefusedAtTheNextCallAndAPromotionGranted)
{
    const int worker = World().User().UserID;
    const int chief = World().Admin().UserID;
    struct TCase {
        const char *Label;
        const TDaemonUser &Caller;
        TGuardedCall Call;
        // With the caller logged in; the call then passes.
        std::function<void()> Before;
        // The call is refused after the change and passes again after the undo.
        std::function<void()> Change, Undo;
    };
    const TCase cases[] = {
        {"moved to a lower level", World().User(), Reset(), [] {}, [&] { MoveUser(worker, "Guest"); },
         [&] { MoveUser(worker, "User"); }},
        {"its level's rights switched off", World().User(), Reset(), [] {},
         [&] { SwitchRights("User", {ACTION_COMMS_RESET_SITE, ACTION_COMMS_RESET}, false); },
         [&] { SwitchRights("User", {ACTION_COMMS_RESET_SITE, ACTION_COMMS_RESET}, true); }},
        // Its users then have Guest's rights.
        {"its level deleted", World().User(), Reset(),
         [&] {
             AddLevel("Shift");
             SwitchRights("Shift", {ACTION_COMMS_RESET_SITE}, true);
             MoveUser(worker, "Shift");
         },
         [&] { DeleteLevel("Shift"); }, [&] { MoveUser(worker, "User"); }},
        {"an administrator moved to User", World().Admin(), ListLogFiles(), [] {}, [&] { MoveUser(chief, "User"); },
         [&] { MoveUser(chief, "Admin"); }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Label);
        const auto client = World().LogIn(c.Caller);
        c.Before();
        EXPECT_EQ(Answer(*client, c.Call), std::nullopt);
        c.Change();
        EXPECT_EQ(Answer(*client, c.Call), Refusal(c.Call));
        c.Undo();
        EXPECT_EQ(Answer(*client, c.Call), std::nullopt);
        // Many calls later the same.
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(Answer(*client, c.Call), std::nullopt);
    }
}

// A user deleted while logged in has no rights left, not even Guest's.
TEST_F(LevelRightsCalls, AUserDeletedWhileLoggedInIsRefusedEveryGuardedCall)
{
    const TDaemonUser leaver = AddUser("Leaver", "User", "L3aver-pw");
    const auto client = World().LogIn(leaver);
    for (const TGuardedCall &call : {Reset(), MemoryCheck()}) {
        SCOPED_TRACE(call.Call);
        EXPECT_EQ(Answer(*client, call), std::nullopt);
    }
    FGlobal->Call("RPC_DELETEUSER", [&](auto &w) { w.AddInteger(leaver.UserID); },
                  [](auto &r) { EXPECT_TRUE(r.GetBoolean()); });
    for (const TGuardedCall &call : {Reset(), MemoryCheck(), ListLogFiles()}) {
        SCOPED_TRACE(call.Call);
        EXPECT_EQ(Answer(*client, call), Refusal(call));
    }
    // An open call still passes.
    ExpectLegacyVersionInStep(*client, "the refusals");
}

} // namespace
