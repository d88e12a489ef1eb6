#pragma once

#include "server/engine/uEngineStore.h"
#include "server/settings/uServerNamespace.h"

#include <memory>
#include <string>

namespace model {
class TAccessLevel;
class TAccessLevels;
class TCvUser;
class TCvUsers;
class TUserPassword;
class TUserPasswords;
class TVeltoAction;
class TVeltoActionSetting;
class TVeltoActionSettings;
class TVeltoActions;
} // namespace model

namespace server {

// The engine's operations on users, their passwords, access levels and the
// rights of each level. Lives exactly as long as its engine and is used as the
// engine is: on the engine's one thread.
class TEngineUsers : public TEngineStore {
public:
    explicit TEngineUsers(TVeltoServerEngine &engine) : TEngineStore(engine) {}

    // ---- users, passwords, access levels and rights ----

    // Users are read from the engine's copy of the shared cache. The
    // administrator (AdministratorUserName) keeps its name and level and
    // cannot be deleted.

    // Replaces the list's content with copies of every user.
    void GetUsers(TCvUsers &list);
    // Copies the user into the caller's record; unchanged when none has the key.
    void GetUser(int userId, TCvUser &user);
    // The key of the first user of the name, ignoring case; -1 when none.
    int GetUserIDFromName(const std::string &name);
    // Whether a user with another key has the user's name, ignoring case.
    bool UserNameExists(const TCvUser &user);
    // A copy of the administrator; nullptr when there is none.
    std::unique_ptr<TCvUser> GetAdminUser();
    // Refuses a name another user has (new or changed records only, and
    // any whose name is not the stored one of its key) and a change of the
    // administrator's name or level. A user without a password
    // record gets one that no login passes until SaveUserPassword sets a
    // hash. Then the cache and "MLEVENT_USERUPDATE".
    void SaveUser(TCvUser &user);
    // Saves and updates the cache: no checks, no password record, no message.
    void SaveUserWithoutChecks(TCvUser &user);
    // Deletes the user and its password record; then the cache and
    // "MLEVENT_USERDELETE".
    void DeleteUser(TCvUser &user);
    void GetUserPasswords(TUserPasswords &list);
    void SaveUserPassword(TUserPassword &password);
    // Stores a hash the client computed (32 lower-case hexadecimal digits)
    // in the stored password record.
    void SaveUserPassword(int passwordId, const std::string &hash);
    // The answer a login with the password owes to the challenge.
    std::string GetUserPassword(int passwordId, const std::string &challenge);
    // Whether the answer is the one the user's stored hash owes to the
    // challenge, compared exactly. A record holding no hash passes nothing;
    // a user without a password record raises.
    bool AuthenticateUser(int userId, const std::string &answer, const std::string &challenge);
    void GetAccessLevels(TAccessLevels &list);
    // Copies the level into the caller's record; unchanged when none has the key.
    void GetAccessLevel(int accessLevelId, TAccessLevel &level);
    // -1 unless exactly one level has the name.
    int GetAccessLevelIdByName(const std::string &name);
    // Refuses an empty name and one that another level has, ignoring case.
    bool VerifyAccessLevel(const TAccessLevel &level);
    // Verifies, saves and gives a level without rights one per action; then
    // the rights' messages and "MLEVENT_ACCESSLVLSUPDATE".
    void SetAccessLevel(TAccessLevel &level);
    void SetAccessLevels(TAccessLevels &list);
    void DeleteAccessLevel(int accessLevelId);
    void GetVeltoActions(TVeltoActions &list);
    void SetVeltoAction(TVeltoAction &action);
    void SetVeltoActions(TVeltoActions &list);
    void DeleteVeltoAction(TVeltoAction &action);
    void GetVeltoActionSettings(TVeltoActionSettings &list);
    void GetVeltoActionSettings(TVeltoActionSettings &list, int accessLevelId);
    // Copies the setting into the caller's record; unchanged when none has the key.
    void GetVeltoActionSetting(int settingId, TVeltoActionSetting &setting);
    // Each saved setting announced by "MLEVENT_VELTOACTIONSETTINGUPDATE", a
    // deleted one by "MLEVENT_VELTOACTIONSETTINGDELETE", with its key.
    void SetVeltoActionSetting(TVeltoActionSetting &setting);
    void SetVeltoActionSettings(TVeltoActionSettings &list);
    void DeleteVeltoActionSetting(TVeltoActionSetting &setting);
    bool SettingsAlreadyExist(int accessLevelId);
    // A level without rights gets one per action, visible and not enabled,
    // each announced by "MLEVENT_VELTOACTIONSETTINGUPDATE".
    void CreateVeltoActionSettings(const TAccessLevel &level);

private:
    // Updates the shared cache's copy of the user once the work has
    // committed, as SendAfterCommit does for messages.
    void UpdateUserAfterCommit(const TCvUser &user, bool deleted);
    // The engine's copy of the administrator; nullptr when there is none.
    const TCvUser *AdminUser();
    // Whether a stored user has the record's key and exactly its name.
    bool HasStoredName(const TCvUser &user);
    // The stored hash of the password record; "User password not found".
    std::string StoredPasswordHash(int passwordId);
};

} // namespace server
