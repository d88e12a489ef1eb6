// The level rights the call policy reads: every change of users, levels and
// rights made through the engine counts at the next check, a change heard of
// while a load reads is loaded again, and the loads that fail, grow old or
// miss a user that logged in.

#include "server/calls/uCvLevelRights.h"

#include "model/users/uAccessLevel.h"
#include "model/users/uCvUser.h"
#include "model/users/uVeltoActionSetting.h"
#include "server/calls/tests/CallsDatabase.h"
#include "server/calls/uCVTCPConnectionManager.h"
#include "testing/uFakeClock.h"
#include "testing/uLogCapture.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>

using namespace model;
using namespace server;

using namespace std::chrono_literals;

namespace {

class LevelRights : public CallsDatabase {
protected:
    // Moves the stored user to the level, as RPC_SAVEUSER does.
    void MoveUser(const TTestUser &user, int levelId)
    {
        auto record = TCvUser::Create();
        record->EndUpdate();
        FEngine.Users().GetUser(user.UserID, *record);
        record->SetAccessLevel(levelId);
        FEngine.Users().SaveUser(*record);
    }

    // Switches the level's right on the action, as RPC_SECURITY_SETVELTOACTIONSETTING does.
    void SwitchRight(int levelId, TVeltoActionCode action, bool enabled)
    {
        TVeltoActionSettings settings;
        FEngine.Users().GetVeltoActionSettings(settings, levelId);
        for (TVeltoActionSetting *setting : settings.Records())
            if (setting->GetVeltoActionCode() == action) {
                setting->SetSettings(EncodeVeltoActionSettings(enabled, true));
                FEngine.Users().SetVeltoActionSetting(*setting);
                return;
            }
        FAIL() << "level " << levelId << " has no setting of action " << action;
    }

    // Renames the level, as RPC_SECURITY_SETACCESSLEVEL does.
    void RenameLevel(int levelId, const std::string &name)
    {
        auto level = TAccessLevel::Create();
        level->EndUpdate();
        FEngine.Users().GetAccessLevel(levelId, *level);
        level->SetName(name);
        FEngine.Users().SetAccessLevel(*level);
    }

    int AddLevel(const std::string &name)
    {
        auto level = TAccessLevel::Create();
        level->SetName(name);
        level->EndUpdate();
        FEngine.Users().SetAccessLevel(*level);
        return level->GetAccessLevelID();
    }

    bool Has(const TCvConnectionUser &user, TVeltoActionCode action)
    {
        const TVeltoActionCode actions[] = {action};
        return FRights.HasAnyAction(user, actions);
    }

    TTestUser FWorker = AddUser("worker", "User", "w0rker");
    TTestUser FChief = AddUser("chief", "Admin", "ch1ef");
    TTestUser FStray = AddUser("stray", "Nowhere", "str4y");
    // As their logins found them; what counts is what is stored now.
    const TCvConnectionUser FWorkerLogin = AsConnectionUser(FWorker);
    const TCvConnectionUser FChiefLogin = AsConnectionUser(FChief);
    const TCvConnectionUser FStrayLogin = AsConnectionUser(FStray);
    const TCvConnectionUser FWatchdog{-1, "GUARDIAN", 0, "", 0, true};
    // Loaded on an engine of their own, as the call server's are.
    TVeltoServerEngine FRightsEngine{FCache, FServices};
    TCvLevelRights FRights{[this] { return LoadLevelRights(FRightsEngine); }};
};

// One change after another, each checked at once: the worker's reset right
// (User's, not Guest's), its refresh right (both levels'), the chief's
// administrator standing, and the refresh right of the watchdog account and
// of a user whose level does not exist (Guest's).
TEST_F(LevelRights, EveryChangeThroughTheEngineCountsAtTheNextCheck)
{
    const int user = LevelID("User"), guest = LevelID("Guest"), admin = LevelID("Admin");
    int shift = 0;
    struct TStep {
        const char *Label;
        std::function<void()> Change;
        bool WorkerResets, WorkerRefreshes, ChiefIsAdministrator, GuestsRefresh;
    };
    const TStep steps[] = {
        {"as seeded", [] {}, true, true, true, true},
        {"worker moved to Guest", [&] { MoveUser(FWorker, guest); }, false, true, true, true},
        {"worker moved back to User", [&] { MoveUser(FWorker, user); }, true, true, true, true},
        {"User's reset rights switched off",
         [&] {
             SwitchRight(user, ACTION_COMMS_RESET_SITE, false);
             SwitchRight(user, ACTION_COMMS_RESET, false);
         },
         false, true, true, true},
        {"one of them switched on again", [&] { SwitchRight(user, ACTION_COMMS_RESET, true); }, true, true, true,
         true},
        {"chief moved to User", [&] { MoveUser(FChief, user); }, true, true, false, true},
        {"chief moved back to Admin", [&] { MoveUser(FChief, admin); }, true, true, true, true},
        {"Admin renamed", [&] { RenameLevel(admin, "Chiefs"); }, true, true, false, true},
        {"renamed back", [&] { RenameLevel(admin, "Admin"); }, true, true, true, true},
        {"Guest's refresh right switched off", [&] { SwitchRight(guest, ACTION_DASHBOARD_REFRESH, false); }, true,
         true, true, false},
        {"switched on again", [&] { SwitchRight(guest, ACTION_DASHBOARD_REFRESH, true); }, true, true, true, true},
        {"worker moved to a new level without rights",
         [&] {
             shift = AddLevel("Shift");
             MoveUser(FWorker, shift);
         },
         false, false, true, true},
        {"the new level given the reset right", [&] { SwitchRight(shift, ACTION_COMMS_RESET_SITE, true); }, true,
         false, true, true},
        // The worker's level no longer exists: Guest's rights.
        {"the new level deleted", [&] { FEngine.Users().DeleteAccessLevel(shift); }, false, true, true, true},
        // Deleted while logged in: no rights at all, not Guest's.
        {"worker deleted",
         [&] {
             auto record = TCvUser::Create();
             record->EndUpdate();
             FEngine.Users().GetUser(FWorker.UserID, *record);
             FEngine.Users().DeleteUser(*record);
         },
         false, false, true, true},
    };
    for (const TStep &step : steps) {
        SCOPED_TRACE(step.Label);
        step.Change();
        EXPECT_EQ(Has(FWorkerLogin, ACTION_COMMS_RESET_SITE) || Has(FWorkerLogin, ACTION_COMMS_RESET),
                  step.WorkerResets);
        EXPECT_EQ(Has(FWorkerLogin, ACTION_DASHBOARD_REFRESH), step.WorkerRefreshes);
        EXPECT_EQ(FRights.IsAdministrator(FChiefLogin), step.ChiefIsAdministrator);
        EXPECT_EQ(Has(FWatchdog, ACTION_DASHBOARD_REFRESH), step.GuestsRefresh);
        EXPECT_EQ(Has(FStrayLogin, ACTION_DASHBOARD_REFRESH), step.GuestsRefresh);
        EXPECT_FALSE(FRights.IsAdministrator(FWatchdog));
        EXPECT_FALSE(Has(FStrayLogin, ACTION_COMMS_RESET_SITE));
    }
}

// Sets the test writes, read by a loader that holds each read at a gate the
// test opens, as a slow database would.
class TGatedSource {
public:
    TCvLevelRightsSet Load()
    {
        std::unique_lock guard(FLock);
        ++FLoads;
        FChanged.notify_all();
        if (FFailing)
            throw std::runtime_error("the database is away");
        // What the read sees is what was stored when it began.
        TCvLevelRightsSet read = FStored;
        FChanged.wait(guard, [this] { return FOpen; });
        return read;
    }

    void Store(const std::function<void(TCvLevelRightsSet &)> &change)
    {
        const std::lock_guard guard(FLock);
        change(FStored);
    }
    void SetOpen(bool open)
    {
        {
            const std::lock_guard guard(FLock);
            FOpen = open;
        }
        FChanged.notify_all();
    }
    void SetFailing(bool failing)
    {
        const std::lock_guard guard(FLock);
        FFailing = failing;
    }
    // Waits until that many loads have begun.
    bool WaitForLoads(int count)
    {
        std::unique_lock guard(FLock);
        return FChanged.wait_for(guard, 10s, [&] { return FLoads >= count; });
    }
    int Loads()
    {
        const std::lock_guard guard(FLock);
        return FLoads;
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    TCvLevelRightsSet FStored;
    bool FOpen = true;
    bool FFailing = false;
    int FLoads = 0;
};

// User 7 at level 1, whose right on the reset is enabled.
constexpr int Level = 1;
const TCvConnectionUser Seven{7, "SEVEN", Level, "Shift", 70, false};
const TVeltoActionCode Reset[] = {ACTION_COMMS_RESET_SITE};

void StoreSeven(TCvLevelRightsSet &set, bool resets)
{
    set.UserLevels[Seven.UserID] = Level;
    set.Levels[Level] = {"Shift", resets ? std::vector<int>{ACTION_COMMS_RESET_SITE} : std::vector<int>{}};
}

TEST(LevelRightsLoads, AChangeHeardOfWhileALoadReadsIsLoadedAgain)
{
    TGatedSource source;
    source.Store([](TCvLevelRightsSet &set) { StoreSeven(set, true); });
    TCvLevelRights rights([&] { return source.Load(); });
    ASSERT_TRUE(rights.HasAnyAction(Seven, Reset));

    // A change starts a load, which reads the right as enabled; a second
    // change comes while it reads.
    source.SetOpen(false);
    rights.Changed();
    ASSERT_TRUE(source.WaitForLoads(2));
    source.Store([](TCvLevelRightsSet &set) { StoreSeven(set, false); });
    rights.Changed();
    auto check = std::async(std::launch::async, [&] { return rights.HasAnyAction(Seven, Reset); });
    EXPECT_EQ(check.wait_for(200ms), std::future_status::timeout) << "a check waits for the changes";
    source.SetOpen(true);
    EXPECT_FALSE(check.get());
    EXPECT_EQ(source.Loads(), 3);
}

TEST(LevelRightsLoads, AFailedLoadRaisesAtTheCheckThatNeedsItAndTheNextCheckTriesAgain)
{
    TLogCapture log;
    TGatedSource source;
    source.Store([](TCvLevelRightsSet &set) { StoreSeven(set, true); });
    source.SetFailing(true);
    {
        // The first load failed: the set is empty and every check needs a load.
        TCvLevelRights rights([&] { return source.Load(); });
        EXPECT_THROW(rights.HasAnyAction(Seven, Reset), ECvLevelRights);
        EXPECT_THROW(rights.IsAdministrator(Seven), ECvLevelRights);
        source.SetFailing(false);
        EXPECT_TRUE(rights.HasAnyAction(Seven, Reset));
    }
    EXPECT_EQ(log.Containing("The access rights could not be loaded; the previous ones stay in force: the database "
                             "is away")
                  .size(),
              3u);

    TCvLevelRights rights([&] { return source.Load(); });
    source.Store([](TCvLevelRightsSet &set) { StoreSeven(set, false); });
    source.SetFailing(true);
    rights.Changed();
    EXPECT_THROW(rights.HasAnyAction(Seven, Reset), ECvLevelRights) << "the old rights are not granted";
    source.SetFailing(false);
    EXPECT_FALSE(rights.HasAnyAction(Seven, Reset));
}

TEST(LevelRightsLoads, AFailedLoadThatNoCheckWaitsForLeavesTheRightsInForce)
{
    TLogCapture log;
    TGatedSource source;
    source.Store([](TCvLevelRightsSet &set) { StoreSeven(set, true); });
    TFakeClock clock(std::chrono::system_clock::now());
    TCvLevelRights rights([&] { return source.Load(); });
    source.SetFailing(true);
    clock.Advance(TCvLevelRights::MaxAge);
    EXPECT_TRUE(rights.HasAnyAction(Seven, Reset));
    ASSERT_TRUE(rights.WaitIdle(10s));
    EXPECT_EQ(source.Loads(), 2);
    EXPECT_TRUE(rights.HasAnyAction(Seven, Reset));
    EXPECT_EQ(log.Containing("could not be loaded").size(), 1u);
}

// Changes other programs write reach the set without a message: when it
// has grown old (without making the check wait), and when a login finds the
// user where the set does not.
TEST(LevelRightsLoads, OldSetsAndLoginsThatDisagreeAreLoadedAgain)
{
    TGatedSource source;
    TFakeClock clock(std::chrono::system_clock::now());
    TCvLevelRights rights([&] { return source.Load(); });

    // Stored by another program: the set lacks it, and the login shows it.
    source.Store([](TCvLevelRightsSet &set) { StoreSeven(set, true); });
    EXPECT_FALSE(rights.HasAnyAction(Seven, Reset));
    rights.LoggedIn(Seven);
    EXPECT_TRUE(rights.HasAnyAction(Seven, Reset));
    // A login that agrees with the set and the watchdog account load nothing.
    rights.LoggedIn(Seven);
    rights.LoggedIn({-1, "GUARDIAN", 0, "", 0, true});
    TCvConnectionUser elsewhere = Seven;
    elsewhere.AccessLevelName = "Night";
    ASSERT_TRUE(rights.WaitIdle(10s));
    EXPECT_EQ(source.Loads(), 2);
    // One whose level the set names otherwise does.
    rights.LoggedIn(elsewhere);
    ASSERT_TRUE(rights.WaitIdle(10s));
    EXPECT_EQ(source.Loads(), 3);

    // Switched off elsewhere; the set is old only once MaxAge has passed, and
    // the check that finds it old answers from it at once.
    source.Store([](TCvLevelRightsSet &set) { StoreSeven(set, false); });
    clock.Advance(TCvLevelRights::MaxAge - 1ms);
    EXPECT_TRUE(rights.HasAnyAction(Seven, Reset));
    ASSERT_TRUE(rights.WaitIdle(10s));
    EXPECT_EQ(source.Loads(), 3);
    source.SetOpen(false);
    clock.Advance(1ms);
    EXPECT_TRUE(rights.HasAnyAction(Seven, Reset));
    ASSERT_TRUE(source.WaitForLoads(4));
    source.SetOpen(true);
    ASSERT_TRUE(rights.WaitIdle(10s));
    EXPECT_FALSE(rights.HasAnyAction(Seven, Reset));
}

} // namespace
