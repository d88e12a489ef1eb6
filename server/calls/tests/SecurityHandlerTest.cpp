/*
 * Drives the access-level and rights calls through a client connection and compares their replies
 * with the rows that the database has committed. Lists and single records come back through the
 * fixture's call helpers, while row counts taken straight from the database show what a save or a
 * refusal left behind. A call without a reply is followed by one that has a reply, because that
 * answer shows both that the earlier work is over and that the stream is still aligned. Fixed
 * counts, such as three levels and two users, hold only while a test starts from the seeded rows.
 */
#include "server/calls/tests/HandlerCallsFixture.h"

#include "model/users/uAccessLevel.h"
#include "model/users/uCvUser.h"
#include "model/users/uVeltoAction.h"
#include "model/users/uVeltoActionSetting.h"
#include "testing/uStoredRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace model;
using namespace server;

namespace {

class SecurityCalls : public HandlerCallsFixture {
protected:
    // The call goes out without parameters and the reply fills the caller's list, so TList has to
    // be the list class of the records that this call answers with.
    template <class TList>
    void ListCall(std::string_view call, TList &list)
    {
        FClient->Call(call, {}, [&](TCvParamRIndyCompression &r) { r.GetItems(list); });
    }

    void FilteredSettings(int levelId, TVeltoActionSettings &list)
    {
        FClient->Call(
            "RPC_SECURITY_GETVELTOACTIONSETTINGSFILTERED", [&](auto &w) { w.AddInteger(levelId); },
            [&](TCvParamRIndyCompression &r) { r.GetItems(list); });
    }

    // Counts through the call and not in the database, so the number is what a client would be
    // shown.
    int SettingsOf(int levelId)
    {
        TVeltoActionSettings settings;
        FilteredSettings(levelId, settings);
        return settings.Count();
    }

    // The next call's reply is its own: nothing was left in the stream.
    void ExpectInStep()
    {
        // Leftover bytes from an earlier call would be taken for this reply and spoil the name.
        // The ASSERT below leaves just this helper: the calling test records the failure and goes
        // on.
        const auto level = RecordCall<TAccessLevel>(*FClient, "RPC_SECURITY_GETACCESSLEVEL", LevelID("Admin"));
        ASSERT_TRUE(level);
        EXPECT_EQ(level->GetName(), "Admin");
    }

    // The number of seeded actions. A level saved through the call gets one setting for each, so
    // both the action list and a new level's rights are measured against it.
    static constexpr int Actions = 54;
};

TEST_F(SecurityCalls, LevelsActionsAndRightsAreListedAndRead)
{
    TAccessLevels levels;
    ListCall("RPC_SECURITY_GETACCESSLEVELS", levels);
    std::vector<std::string> names;
    for (const TAccessLevel *level : levels.Records())
        names.push_back(level->GetName());
    // Comparing whole vectors checks the order of the levels as well as their names.
    EXPECT_EQ(names, (std::vector<std::string>{"Guest", "User", "Admin"}));

    const auto admin = RecordCall<TAccessLevel>(*FClient, "RPC_SECURITY_GETACCESSLEVEL", LevelID("Admin"));
    ASSERT_TRUE(admin);
    EXPECT_EQ(admin->GetAccessLevelID(), LevelID("Admin"));
    EXPECT_EQ(admin->GetName(), "Admin");

    TVeltoActions actions;
    ListCall("RPC_SECURITY_GETVELTOACTIONS", actions);
    EXPECT_EQ(actions.Count(), Actions);

    TVeltoActionSettings all;
    ListCall("RPC_SECURITY_GETVELTOACTIONSETTINGSALL", all);
    EXPECT_EQ(all.Count(), Committed(&TVeltoActionSetting::StaticClass()));

    TVeltoActionSettings guest, stored;
    FilteredSettings(LevelID("Guest"), guest);
    FEngine.Users().GetVeltoActionSettings(stored, LevelID("Guest"));
    ASSERT_GT(guest.Count(), 0);
    EXPECT_EQ(guest.Count(), stored.Count());
    // Fewer than the full list: a call that ignored its level parameter would return every level's
    // settings and fail here.
    EXPECT_LT(guest.Count(), all.Count());
    for (const TVeltoActionSetting *setting : guest.Records())
        EXPECT_EQ(setting->GetAccessLevelID(), LevelID("Guest"));

    const TVeltoActionSetting &first = *guest.GetItem(0);
    const auto read = RecordCall<TVeltoActionSetting>(*FClient, "RPC_SECURITY_GETVELTOACTIONSETTING",
                                                      first.GetVeltoActionSettingID());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetVeltoActionSettingID(), first.GetVeltoActionSettingID());
    EXPECT_EQ(read->GetVeltoActionCode(), first.GetVeltoActionCode());
    EXPECT_EQ(read->GetSettings(), first.GetSettings());
}

// What no key matches is answered with an empty record of the class, and a
// level without rights with an empty list: no error the client must handle.
TEST_F(SecurityCalls, KeysThatMatchNothingAnswerEmptyRecordsAndLists)
{
    const auto level = RecordCall<TAccessLevel>(*FClient, "RPC_SECURITY_GETACCESSLEVEL", 987654);
    ASSERT_TRUE(level);
    EXPECT_EQ(level->GetAccessLevelID(), 0);
    EXPECT_EQ(level->GetName(), "");

    const auto setting = RecordCall<TVeltoActionSetting>(*FClient, "RPC_SECURITY_GETVELTOACTIONSETTING", 987654);
    ASSERT_TRUE(setting);
    EXPECT_EQ(setting->GetVeltoActionSettingID(), 0);
    EXPECT_EQ(setting->GetSettings(), "");

    // Stored directly and not by the save call, which would have given the level its rights. So
    // this level exists with no settings, while 987654 below is no level at all; both give an
    // empty list.
    const int bare = Stored<TAccessLevel>([](TAccessLevel &l) { l.SetName("Bare"); });
    EXPECT_EQ(SettingsOf(bare), 0);
    EXPECT_EQ(SettingsOf(987654), 0);
}

TEST_F(SecurityCalls, ANewLevelGetsOneRightPerActionOnceAndIsAnnounced)
{
    // Opened before the save, so that none of the messages the save causes can be missed.
    auto notification = Notifications(FAdmin.Name, FAdmin.Password);
    auto level = TAccessLevel::Create();
    level->SetName("Operators");
    level->SetDescription("shift staff");
    level->EndUpdate();
    EXPECT_TRUE(SaveCall(*FClient, "RPC_SECURITY_SETACCESSLEVEL", level.get()));
    const int key = LevelID("Operators");
    ASSERT_GT(key, 0);
    EXPECT_EQ(SettingsOf(key), Actions);
    // The level's own message comes after those of its settings. Once it has arrived, all 54 of
    // them can be counted without further waiting, and it must be the last one received.
    ASSERT_TRUE(notification->WaitFor("MLEVENT_ACCESSLVLSUPDATE"));
    EXPECT_EQ(notification->Count("MLEVENT_VELTOACTIONSETTINGUPDATE"), static_cast<std::size_t>(Actions));
    EXPECT_EQ(notification->Received().back(), "MLEVENT_ACCESSLVLSUPDATE:" + std::to_string(key));

    // Saved again under its own name: stored, no second set of rights.
    const auto stored = RecordCall<TAccessLevel>(*FClient, "RPC_SECURITY_GETACCESSLEVEL", key);
    stored->BeginUpdate();
    stored->SetDescription("all shifts");
    stored->EndUpdate();
    EXPECT_TRUE(SaveCall(*FClient, "RPC_SECURITY_SETACCESSLEVEL", stored.get()));
    EXPECT_EQ(RecordCall<TAccessLevel>(*FClient, "RPC_SECURITY_GETACCESSLEVEL", key)->GetDescription(), "all shifts");
    EXPECT_EQ(SettingsOf(key), Actions);
}

TEST_F(SecurityCalls, RefusedLevelsStoreNothing)
{
    // Builds a level in memory; nothing reaches the server before SaveCall sends it.
    const auto named = [](const std::string &name) {
        auto level = TAccessLevel::Create();
        level->SetName(name);
        level->EndUpdate();
        return level;
    };
    // Clashes with the seeded "Admin" although the case differs, and the expected error quotes the
    // name in capitals.
    const auto lowerCase = named("admin");
    const auto unnamed = named("");
    const auto user = TCvUser::Create();
    user->SetUserName("NOTALEVEL");
    user->EndUpdate();
    const struct {
        const char *Label;
        const TItem *Record;
        std::string Error;
    } cases[] = {
        {"a name another level has, in another letter case", lowerCase.get(),
         "Access level \"ADMIN\" already exists."},
        {"no name", unnamed.get(), "You can not create an Access level with no name."},
        {"a record of another class", user.get(), "Velto error: Invalid class typecast"},
        {"a missing record", nullptr, "Velto error: Invalid class typecast"},
    };
    // Taken once before the loop, so a setting left behind by one case also shows in the cases
    // after it.
    const int settings = Committed(&TVeltoActionSetting::StaticClass());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(ErrorOf([&] { SaveCall(*FClient, "RPC_SECURITY_SETACCESSLEVEL", c.Record); }), c.Error);
        EXPECT_EQ(Committed(&TAccessLevel::StaticClass()), 3);
        EXPECT_EQ(Committed(&TVeltoActionSetting::StaticClass()), settings);
        EXPECT_EQ(Committed(&TCvUser::StaticClass()), 2);
    }
}

// The three calls without reply: their work is done, and a failure is
// logged without an error packet that the next call would read as its reply.
TEST_F(SecurityCalls, CallsWithoutReplyStoreTheirRecordOrFailQuietly)
{
    auto notification = Notifications(FAdmin.Name, FAdmin.Password);
    TVeltoActions actions;
    ListCall("RPC_SECURITY_GETVELTOACTIONS", actions);
    // A reference into the list, which must therefore outlive its use here.
    TVeltoAction &action = *actions.GetItem(0);
    action.BeginUpdate();
    action.SetDescription("Reports, renamed");
    action.EndUpdate();
    EXPECT_FALSE(SaveCall(*FClient, "RPC_SECURITY_SETVELTOACTION", &action));
    // With no reply to wait for, SaveCall may return before the server has stored the record. The
    // answer to this next call comes after that work, so the row may be read from then on.
    ExpectInStep();
    EXPECT_EQ(Loaded<TVeltoAction>(action.GetVeltoActionID())->GetDescription(), "Reports, renamed");

    TVeltoActionSettings guest;
    FilteredSettings(LevelID("Guest"), guest);
    TVeltoActionSetting &setting = *guest.GetItem(0);
    setting.BeginUpdate();
    setting.SetSettings(EncodeVeltoActionSettings(true, true));
    setting.EndUpdate();
    EXPECT_FALSE(SaveCall(*FClient, "RPC_SECURITY_SETVELTOACTIONSETTING", &setting));
    ExpectInStep();
    EXPECT_EQ(Loaded<TVeltoActionSetting>(setting.GetVeltoActionSettingID())->GetSettings(),
              EncodeVeltoActionSettings(true, true));

    const int bare = Stored<TAccessLevel>([](TAccessLevel &l) { l.SetName("Bare"); });
    FClient->Call("RPC_SECURITY_DELETEACCESSLEVEL", [&](auto &w) { w.AddInteger(bare); });
    ExpectInStep();
    EXPECT_FALSE(Exists(&TAccessLevel::StaticClass(), bare));
    ASSERT_TRUE(notification->WaitFor("MLEVENT_ACCESSLVLSDELETE"));
    EXPECT_EQ(notification->Received().back(), "MLEVENT_ACCESSLVLSDELETE:" + std::to_string(bare));

    const auto level = TAccessLevel::Create();
    level->SetName("NotAnAction");
    level->EndUpdate();
    const struct {
        const char *Call;
        std::function<void()> Send;
        // Text that one log entry must contain. The two casts have a fixed message, while the
        // failed delete is matched by its prefix alone, as the rest is the database's wording.
        std::string Logged;
    } failures[] = {
        {"RPC_SECURITY_SETVELTOACTION", [&] { SaveCall(*FClient, "RPC_SECURITY_SETVELTOACTION", level.get()); },
         "[RPC_SECURITY_SETVELTOACTION] EConvertError:Invalid class typecast"},
        {"RPC_SECURITY_SETVELTOACTIONSETTING",
         [&] { SaveCall(*FClient, "RPC_SECURITY_SETVELTOACTIONSETTING", nullptr); },
         "[RPC_SECURITY_SETVELTOACTIONSETTING] EConvertError:Invalid class typecast"},
        {"RPC_SECURITY_DELETEACCESSLEVEL",
         [&] {
             // Held by another transaction: the database refuses the delete.
             const TRowLock held(&TAccessLevel::StaticClass(), LevelID("Guest"));
             FClient->Call("RPC_SECURITY_DELETEACCESSLEVEL", [&](auto &w) { w.AddInteger(LevelID("Guest")); });
             // Still inside the scope of the row lock. The delete gives no reply, so without this
             // the lock could be released before the server had tried the delete, which might then
             // succeed.
             ExpectInStep();
         },
         "[RPC_SECURITY_DELETEACCESSLEVEL] "},
    };
    const int levels = Committed(&TAccessLevel::StaticClass());
    const int stored = Committed(&TVeltoAction::StaticClass());
    for (const auto &f : failures) {
        SCOPED_TRACE(f.Call);
        // Emptied for each case, so that the single entry counted below belongs to this failure
        // and not to an earlier one.
        TLogCapture::Clear();
        f.Send();
        ExpectInStep();
        EXPECT_EQ(TLogCapture::Containing(f.Logged).size(), 1u);
        EXPECT_EQ(Committed(&TAccessLevel::StaticClass()), levels);
        EXPECT_EQ(Committed(&TVeltoAction::StaticClass()), stored);
    }
}

} // namespace
