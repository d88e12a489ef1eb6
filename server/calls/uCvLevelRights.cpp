/*
 * Answers rights questions from an in-memory set of user levels and enabled actions, which a
 * background thread replaces as a whole. Three counters tie changes to loads: FMarked rises with
 * each change heard of, FTried is the mark the last finished load aimed at, and FBuilt the mark
 * the set in force covers. A change message raises FMarked and wakes the thread; a check that
 * finds FBuilt behind waits for the load and raises if it does not succeed in time. Checks hold a
 * shared pointer to their set, so a swap never disturbs one under way.
 */
#include "server/calls/uCvLevelRights.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroLog.h"
#include "model/users/uAccessLevel.h"
#include "model/users/uCvUser.h"
#include "model/users/uVeltoActionSetting.h"
#include "server/calls/uCVTCPConnectionManager.h"
#include "server/calls/uCvCallPolicy.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/engine/uVeltoServerOODB.h"

#include <algorithm>
#include <array>

namespace server {

namespace {

// Each of these messages leads to the same full reload, whatever it carries. A change announced
// under another name is picked up only by the age check in Current or a login that disagrees with
// the set.
constexpr std::array<std::string_view, 8> Names{
    "MLEVENT_USERUPDATE",       "MLEVENT_USERDELETE",       "MLEVENT_USERUPDATE_ALL",
    "MLEVENT_ACCESSUPDATE",     "MLEVENT_ACCESSLVLSUPDATE", "MLEVENT_ACCESSLVLSDELETE",
    "MLEVENT_VELTOACTIONSETTINGUPDATE", "MLEVENT_VELTOACTIONSETTINGDELETE",
};

// Whether the interval has passed since the time. A clock set back counts as
// passed: the rules must not stall until it has caught up again.
bool Passed(std::chrono::system_clock::time_point since, std::chrono::system_clock::time_point now,
            std::chrono::milliseconds interval)
{
    return now - since >= interval || now < since;
}

// The level whose rights the user has: its own, Guest's for the watchdog
// account and a level that does not exist, none for a user the set lacks.
const TCvLevelRightsSet::TLevel *RightsOf(const TCvLevelRightsSet &set, const TCvConnectionUser &user)
{
    int level = set.GuestLevelID;
    if (!user.Watchdog) {
        const auto stored = set.UserLevels.find(user.UserID);
        if (stored == set.UserLevels.end())
            return nullptr;
        if (set.Levels.contains(stored->second))
            level = stored->second;
    }
    // If the set holds no level under the Guest id, the user gets no rights at all.
    const auto found = set.Levels.find(level);
    return found == set.Levels.end() ? nullptr : &found->second;
}

} // namespace

TCvLevelRightsSet LoadLevelRights(TVeltoServerEngine &engine)
{
    TVeltoServerOODB &oodb = engine.OODB();
    TOODBTransaction transaction(oodb);
    TCvLevelRightsSet set;
    TCvUsers users;
    oodb.GetUsers(users);
    for (const TCvUser *user : users.Records())
        set.UserLevels[user->GetUserID()] = user->GetAccessLevel();
    TAccessLevels levels;
    oodb.GetAccessLevels(levels);
    for (const TAccessLevel *level : levels.Records())
        set.Levels[level->GetAccessLevelID()].Name = level->GetName();
    TVeltoActionSettings settings;
    oodb.GetVeltoActionSettings(settings);
    for (const TVeltoActionSetting *setting : settings.Records()) {
        // Looked up without inserting: a setting for an unknown level must not create a nameless
        // entry, since RightsOf would then find that level and no longer fall back to Guest.
        const auto level = set.Levels.find(setting->GetAccessLevelID());
        if (level != set.Levels.end() && DecodeVeltoActionSettings(setting->GetSettings()).Enabled)
            level->second.Enabled.push_back(setting->GetVeltoActionCode());
    }
    // HasAnyAction searches these lists by bisection, so they must be sorted.
    for (auto &[key, level] : set.Levels)
        std::ranges::sort(level.Enabled);
    set.GuestLevelID = oodb.GetAccessLevelIdByName(std::string(GuestLevelName));
    return set;
}

std::span<const std::string_view> TCvLevelRights::MessageNames()
{
    return Names;
}

TCvLevelRights::TCvLevelRights(TLoader loader, std::chrono::milliseconds loadWait)
    : FLoader(std::move(loader)), FLoadWait(loadWait),
      FSet(std::make_shared<const TCvLevelRightsSet>()), FThread("Level rights", [this](TKroThread &thread) {
          Serve(thread);
      })
{
    FLastRequest = KroClockNow();
    // Subscribed before the first load reads: no change slips in between.
    FListener.SetOnMessage([this](TCVLocalMessage &, const std::string &, const std::string &) { Changed(); });
    for (const std::string_view name : Names)
        FListener.Messages().Add(std::string(name));
    // The first load runs on the constructing thread. A change arriving meanwhile leaves
    // FRequested set, and the thread serves it as soon as it starts.
    Load(FMarked);
    FThread.Start();
}

TCvLevelRights::~TCvLevelRights()
{
    {
        const std::lock_guard guard(FLock);
        FStopping = true;
    }
    // Wakes the loading thread and also any check still waiting in Current.
    FStateChanged.notify_all();
    FThread.Stop();
}

void TCvLevelRights::Load(std::uint64_t target)
{
    // Taken before the reading starts, so the set's age also covers the time the load took.
    const TTime startedAt = KroClockNow();
    std::shared_ptr<const TCvLevelRightsSet> set;
    try {
        // Runs without the lock, so checks that need no newer set go on during a slow load.
        set = std::make_shared<const TCvLevelRightsSet>(FLoader());
    } catch (const std::exception &e) {
        KroLog(std::string("The access rights could not be loaded; the previous ones stay in force: ") + e.what(),
               kltError);
    }
    {
        const std::lock_guard guard(FLock);
        if (set) {
            FSet = std::move(set);
            FSetLoadedAt = startedAt;
            FBuilt = target;
        }
        // Advances on failure too, which releases the waiting checks at once. After a failed load
        // for mark 5, FTried is 5 and FBuilt still 4, and that gap tells them it failed.
        FTried = target;
        FRunning = false;
    }
    FStateChanged.notify_all();
}

void TCvLevelRights::Serve(TKroThread &)
{
    for (;;) {
        std::uint64_t target = 0;
        {
            std::unique_lock guard(FLock);
            FStateChanged.wait(guard, [this] { return FRequested || FStopping; });
            if (FStopping)
                return;
            // Requests made during a load collapse into this one flag, so many changes cost one
            // further load.
            FRequested = false;
            FRunning = true;
            // A change heard of from now on asks for another load.
            target = FMarked;
        }
        Load(target);
    }
}

// The caller holds FLock. The time is noted whether or not the load succeeds, which spaces out the
// reloads Current asks for by age.
void TCvLevelRights::Request(TTime now)
{
    FLastRequest = now;
    FRequested = true;
    FStateChanged.notify_all();
}

void TCvLevelRights::Changed()
{
    const TTime now = KroClockNow();
    const std::lock_guard guard(FLock);
    ++FMarked;
    Request(now);
}

void TCvLevelRights::LoggedIn(const TCvConnectionUser &user)
{
    if (user.Watchdog)
        return;
    const TTime now = KroClockNow();
    const std::lock_guard guard(FLock);
    // A set that lacks changes is loaded again anyway.
    if (FBuilt < FMarked)
        return;
    const auto stored = FSet->UserLevels.find(user.UserID);
    const auto level = FSet->Levels.find(user.AccessLevelID);
    const std::string_view levelName = level == FSet->Levels.end() ? std::string_view() : level->second.Name;
    // The login disagrees with the set: the user is missing, has another level, or the level has
    // another name. Raising the mark makes the next check wait for fresh rights.
    if (stored == FSet->UserLevels.end() || stored->second != user.AccessLevelID ||
        levelName != user.AccessLevelName) {
        ++FMarked;
        Request(now);
    }
}

std::shared_ptr<const TCvLevelRightsSet> TCvLevelRights::Current()
{
    const TTime now = KroClockNow();
    std::unique_lock guard(FLock);
    if (FBuilt < FMarked) {
        // Every change heard of was tried and the last try failed: try again.
        if (FTried >= FMarked) {
            // Without a higher mark the wait below would end at once on the old failure, as FTried
            // has already reached it.
            ++FMarked;
            Request(now);
        }
        // Fixed here so that changes arriving during the wait cannot prolong it.
        const std::uint64_t mark = FMarked;
        FStateChanged.wait_for(guard, FLoadWait, [&] { return FTried >= mark || FStopping; });
        // A failed load, a timeout and a stop without a new enough set all end here, never in an
        // answer from outdated rights.
        if (FBuilt < mark)
            throw ECvLevelRights("The access rights could not be loaded");
    } else if (Passed(FSetLoadedAt, now, MaxAge) && Passed(FLastRequest, now, MinRebuildInterval)) {
        // Other programs may have changed them meanwhile; this check keeps
        // the set it has.
        Request(now);
    }
    return FSet;
}

bool TCvLevelRights::IsAdministrator(const TCvConnectionUser &user)
{
    if (user.Watchdog)
        return false;
    const std::shared_ptr<const TCvLevelRightsSet> set = Current();
    // Goes by the level in the set, not the one noted at login, so a changed level also counts for
    // connections already open.
    const auto stored = set->UserLevels.find(user.UserID);
    if (stored == set->UserLevels.end())
        return false;
    const auto level = set->Levels.find(stored->second);
    return level != set->Levels.end() && level->second.Name == AdministratorLevelName;
}

bool TCvLevelRights::HasAnyAction(const TCvConnectionUser &user, std::span<const TVeltoActionCode> actions)
{
    // Held until the return, because the level found next points into this set.
    const std::shared_ptr<const TCvLevelRightsSet> set = Current();
    const TCvLevelRightsSet::TLevel *level = RightsOf(*set, user);
    return level && std::ranges::any_of(actions, [&](TVeltoActionCode action) {
               return std::ranges::binary_search(level->Enabled, static_cast<int>(action));
           });
}

bool TCvLevelRights::WaitIdle(std::chrono::milliseconds limit)
{
    std::unique_lock guard(FLock);
    // FRunning covers the time after Serve has cleared FRequested but before the load is done.
    // Serve changes both under one lock, so no false idle moment shows between them.
    return FStateChanged.wait_for(guard, limit, [this] { return !FRequested && !FRunning; });
}

} // namespace server
