#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroThread.h"
#include "model/users/uVeltoAction.h"
#include "server/settings/uServerNamespace.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace server {

class TVeltoServerEngine;
struct TCvConnectionUser;

// The rights in force could not be had: the load of a change failed or did
// not end in time.
KRO_DECLARE_EXCEPTION(ECvLevelRights, Exception);

// The stored users, levels and rights as one load read them.
struct TCvLevelRightsSet {
    struct TLevel {
        std::string Name;
        // The codes of the actions whose right is enabled, ascending.
        std::vector<int> Enabled;
    };
    // Each user's AccessLevel, by UserID.
    std::map<int, int> UserLevels;
    std::map<int, TLevel> Levels;
    // The level named exactly "Guest" when exactly one is; else -1.
    int GuestLevelID = -1;
};

// Reads every user, level and right through the engine in one transaction.
TCvLevelRightsSet LoadLevelRights(TVeltoServerEngine &engine);

// What each logged-in user may do now, for the call policy: the rights of
// every access level and the level of every user, held in memory and loaded
// again on a thread of the object's own when the bus announces a change of
// users, levels or rights. A check reads memory only, except after a change
// it must see: it then waits until a load that began after the change has
// ended, so the caller's next call meets the new rights (a demotion, a right
// switched off, a level deleted or renamed, a user deleted).
//
// Changes the bus does not announce (other programs writing the database)
// are loaded when a login finds the user where the set does not, and when a
// check finds the set older than MaxAge (then at most once every
// MinRebuildInterval, and without waiting). A load that fails keeps the
// previous set and logs; a check that needed it raises ECvLevelRights, and
// the next one tries again. Times are read from the installed clock.
//
// The watchdog account and a user whose level does not exist get the rights
// of the level named "Guest"; a user the set lacks (deleted while logged in)
// gets none; only a user of the level named exactly "Admin" is the
// administrator.
//
// Thread-safe: every operation from any thread.
class TCvLevelRights {
public:
    // Raises on failure.
    using TLoader = std::function<TCvLevelRightsSet()>;

    static constexpr std::chrono::milliseconds MinRebuildInterval{2000};
    static constexpr std::chrono::milliseconds MaxAge{30000};
    // How long a check waits for a change to be loaded.
    static constexpr std::chrono::milliseconds LoadWait{10000};

    // The bus messages that announce a change of users, levels or rights.
    static std::span<const std::string_view> MessageNames();

    // Subscribes to the messages and loads the first set on the calling
    // thread (when that fails the set is empty and outdated). Later loads
    // run on the object's thread: the loader must stay usable while the
    // object lives.
    explicit TCvLevelRights(TLoader loader, std::chrono::milliseconds loadWait = LoadWait);
    ~TCvLevelRights();
    TCvLevelRights(const TCvLevelRights &) = delete;
    TCvLevelRights &operator=(const TCvLevelRights &) = delete;

    // Users, levels or rights changed: the next check waits for them.
    void Changed();
    // The user as its login read it from the database: when the set places
    // it elsewhere, or lacks it, the set is loaded again.
    void LoggedIn(const TCvConnectionUser &user);

    // A stored user of the level named exactly "Admin" (never the watchdog
    // account).
    bool IsAdministrator(const TCvConnectionUser &user);
    // Whether the user's rights enable any one of the actions.
    bool HasAnyAction(const TCvConnectionUser &user, std::span<const TVeltoActionCode> actions);

    // Waits until no load is asked for or running; false after the limit.
    bool WaitIdle(std::chrono::milliseconds limit);

private:
    using TTime = std::chrono::system_clock::time_point;

    // The set in force, after waiting for the changes heard of so far when
    // it lacks them.
    std::shared_ptr<const TCvLevelRightsSet> Current();
    // Loads the set that includes the changes up to `target` and publishes
    // it; a failure is logged and keeps the previous set.
    void Load(std::uint64_t target);
    void Request(TTime now);
    void Serve(TKroThread &thread);

    // Constant after construction.
    TLoader FLoader;
    std::chrono::milliseconds FLoadWait;
    // Guarded by FLock; FStateChanged signals every change of them.
    // Changes are counted: FMarked those heard of, FBuilt those the set
    // includes, FTried those the last finished load set out to include.
    std::mutex FLock;
    std::condition_variable FStateChanged;
    std::shared_ptr<const TCvLevelRightsSet> FSet;
    TTime FSetLoadedAt; // when the load of the current set began
    TTime FLastRequest;
    std::uint64_t FMarked = 1; // the first load is a change of its own
    std::uint64_t FBuilt = 0;
    std::uint64_t FTried = 0;
    bool FRequested = false;
    bool FRunning = false;
    bool FStopping = false;
    // Declared after the fields they use: the thread starts and the listener
    // subscribes once those are set, and the listener goes before them.
    TKroThread FThread;
    TCVLocalMessage FListener{"TCvLevelRights"};
};

} // namespace server
