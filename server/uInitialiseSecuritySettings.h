#pragma once

#include "KroShare/uKroExceptions.h"
#include "model/users/uAccessLevel.h"
#include "model/users/uVeltoAction.h"
#include "model/users/uVeltoActionSetting.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerNamespace.h"

#include <string>

namespace server {

class TGlobalDataCache;
class TServerServices;

// A seeding that cannot go on: the shared account's password is not set, or
// the level it belongs to cannot be found.
KRO_DECLARE_EXCEPTION(EInitialiseSecuritySettings, Exception);

// The access rights a server start makes sure of: on a new database (one
// without users) the levels Guest, User and Admin, the client's guarded
// actions with each level's rights, and the shared account GLOBAL; on a
// database from before the import and export rights, the levels, actions
// and rights built again and every user moved onto a new level.
//
// Not thread-safe: made, run and dropped on one thread, which needs the
// database open for the item layer. InitialiseSecuritySettings runs every
// step in one transaction of the object's engine, so a start that fails
// half-way leaves the database as it was; a step called on its own commits
// each of its engine operations separately.
class TInitialiseSecuritySettings {
public:
    // `credentialsFile` is the credentials store that holds the shared
    // account's password; it is read only to seed a new database, and never
    // created. `services` and `cache` must outlive the object; without a
    // cache, the engine uses the process's own.
    TInitialiseSecuritySettings(const TServerServices &services, std::string credentialsFile,
                                TGlobalDataCache &cache);
    TInitialiseSecuritySettings(const TServerServices &services, std::string credentialsFile);

    void InitialiseSecuritySettings();

    // ---- the steps ----

    // Saves Guest, User and Admin and keeps their keys.
    void CreateAccessLevels();
    // Saves the 54 actions the client guards.
    void CreateVeltoActions();
    // Saves the rights of the three levels on the actions just created: the
    // defaults for Guest and User, everything for Admin, all visible.
    void CreateDefaultVeltoActionsSettings();
    // Saves the password record of GLOBAL, then GLOBAL itself at the one
    // level named "Admin"; nothing when that level is missing or ambiguous.
    void CreateGlobalUser(const std::string &password);
    // Whether the stored actions include ACTION_IMPORT_NEW.
    bool HasNewPermissions();
    // Deletes every level, keeping them for ReassignUserLevels.
    void DeleteLevels();
    void DeleteActions();
    void DeletePermissions();
    // Moves every user from its old level onto the new one of the same
    // name, "Admin", "User" or "Guest"; a user of any other level, or of
    // one that did not exist, goes to Guest. Each move is logged.
    void ReassignUserLevels();

private:
    // The shared account's password from the credentials store; raises,
    // naming the setting and how to store it, when it is not set.
    std::string GlobalAccountPassword() const;
    void CreateDefaultVeltoActionsSetting(const TVeltoAction &action, int code, bool user, bool guest);
    void EncodeSetting(int accessLevelId, bool enabled, bool visible, const TVeltoAction &action, int code);

    // Constant after construction.
    const std::string FCredentialsFile;

    TVeltoServerEngine FEngine;
    TVeltoActions FVeltoActions;
    TAccessLevels FAccessLevels;
    TAccessLevels FOldAccessLevels;
    TVeltoActionSettings FVeltoActionSettings;
    int FAccessLvlGuestID = 0;
    int FAccessLvlUserID = 0;
    int FAccessLvlAdminID = 0;
};

} // namespace server
