// Engine operations on users, their password records, access levels and the
// rights of each level on the client's actions.

#include "server/engine/uVeltoServerEngine.h"

#include "KroShare/uKroChallenge.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uVeltoConstants.h"
#include "model/users/uAccessLevel.h"
#include "model/users/uCvUser.h"
#include "model/users/uUserPassword.h"
#include "model/users/uVeltoAction.h"
#include "model/users/uVeltoActionSetting.h"
#include "server/engine/uVeltoServerOODB.h"

namespace {

// What a new user's password record holds until a hash is set: no hash, so
// no answer passes (an empty stored hash would make the expected answer a
// function of the challenge alone).
constexpr std::string_view NoPasswordHash = "";

// The stored form GetPasswordHash gives.
bool IsPasswordHash(std::string_view text)
{
    // Exactly 32 characters, digits or lower-case a to f. A hash in upper-case letters is refused,
    // and so is the empty text of a new password record.
    if (text.size() != 32)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// Marked noreturn, so callers can go on after their key check without a return of their own.
[[noreturn]] void RaisePasswordNotFound(int passwordId)
{
    throw EVeltoServerEngine("User password not found, ID " + std::to_string(passwordId));
}

} // namespace

// ---- users ----

const TCvUser *TVeltoServerEngine::AdminUser()
{
    // Readers of FUsers call this first, so that the cached list is ready before they walk it. The
    // pointer returned below leads into that list and is not the caller's to change or keep.
    CheckUsers();
    for (const TCvUser *user : FUsers->Records())
        if (user->GetUserName() == AdministratorUserName)
            return user;
    return nullptr;
}

void TVeltoServerEngine::GetUsers(TCvUsers &list)
{
    CheckUsers();
    list.Assign(*FUsers);
}

// An unknown id is not an error: the caller's record is left as it was, so it needs a known
// content beforehand.
void TVeltoServerEngine::GetUser(int userId, TCvUser &user)
{
    CheckUsers();
    for (const TCvUser *cached : FUsers->Records())
        if (cached->GetUserID() == userId) {
            user.Assign(*cached);
            return;
        }
}

// Compares with SameText, while AdminUser needs an exact match. Returns -1 when no user has the
// name.
int TVeltoServerEngine::GetUserIDFromName(const std::string &name)
{
    CheckUsers();
    for (const TCvUser *user : FUsers->Records())
        if (SameText(user->GetUserName(), name))
            return user->GetUserID();
    return -1;
}

// The user's own entry is skipped by its id, so saving a user under an unchanged name is not taken
// for a clash.
bool TVeltoServerEngine::UserNameExists(const TCvUser &user)
{
    CheckUsers();
    for (const TCvUser *other : FUsers->Records())
        if (other->GetUserID() != user.GetUserID() && SameText(other->GetUserName(), user.GetUserName()))
            return true;
    return false;
}

// An exact comparison, so a change of letter case alone counts as a new name: stored "guest" and
// incoming "Guest" give false. An id that is not in the list gives false too.
bool TVeltoServerEngine::HasStoredName(const TCvUser &user)
{
    CheckUsers();
    for (const TCvUser *stored : FUsers->Records())
        if (stored->GetUserID() == user.GetUserID())
            return stored->GetUserName() == user.GetUserName();
    return false;
}

// Hands out a copy, so that changes made by the caller do not reach the cached list. Null means
// there is no administrator in it.
std::unique_ptr<TCvUser> TVeltoServerEngine::GetAdminUser()
{
    const TCvUser *admin = AdminUser();
    if (!admin)
        return nullptr;
    auto copy = TCvUser::Create();
    copy->Assign(*admin);
    copy->EndUpdate();
    return copy;
}

// Checks the name and the administrator's fixed fields, then stores the user with a password
// record and announces the change. The checks come before the transaction, so a refused user
// leaves the database untouched.
void TVeltoServerEngine::SaveUser(TCvUser &user)
{
    // The state comes with a client's record: a name that the stored user
    // of the key does not have is a change, whatever the state says.
    const TItemState state = user.State();
    if ((state == isCreated || state == isPersistentModified || !HasStoredName(user)) && UserNameExists(user))
        throw EVeltoServerEngine("User name already exists");
    // The administrator is recognised by id, since a renamed record would no longer match by name.
    // The name and the access level must equal the cached ones; other fields may change.
    if (const TCvUser *admin = AdminUser(); admin && user.GetUserID() == admin->GetUserID()) {
        if (user.GetUserName() != admin->GetUserName())
            throw EVeltoServerEngine("Cannot modify " + admin->GetUserName() + " user name.");
        if (user.GetAccessLevel() != admin->GetAccessLevel())
            throw EVeltoServerEngine("Cannot modify " + admin->GetUserName() + " user access level.");
    }
    // Kept for the catch block, as the record gets a new id before the save is certain.
    const int passwordId = user.GetUserPasswordID();
    try {
        TOODBTransaction transaction(*FOODB);
        // An id of 0 means the user has no password record yet. The record is stored before the
        // user because the user's row refers to its key.
        if (passwordId == 0) {
            auto password = TUserPassword::Create();
            password->SetPassword(std::string(NoPasswordHash));
            password->EndUpdate();
            FOODB->SetPassword(*password);
            user.SetUserPasswordID(password->GetPrimaryKey());
        }
        FOODB->SaveUser(user);
        // The cached list and the clients follow after the commit, so a save that is rolled back
        // is neither cached nor announced.
        UpdateUserAfterCommit(user, false);
        SendAfterCommit("MLEVENT_USERUPDATE", std::to_string(user.GetUserID()));
    } catch (...) {
        // The new password record was rolled back: a second attempt with
        // this record must make another one.
        user.SetUserPasswordID(passwordId);
        throw;
    }
}

// Skips the name and administrator checks, creates no password record and sends no event; the
// cached list is still updated after the commit.
void TVeltoServerEngine::SaveUserWithoutChecks(TCvUser &user)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->SaveUser(user);
    UpdateUserAfterCommit(user, false);
}

void TVeltoServerEngine::DeleteUser(TCvUser &user)
{
    const TCvUser *admin = AdminUser();
    // Tested by id and by name: the id catches a record whose name was altered, the name catches
    // one that carries another id.
    if ((admin && user.GetUserID() == admin->GetUserID()) || user.GetUserName() == AdministratorUserName)
        throw EVeltoServerEngine("Cannot delete " + std::string(AdministratorUserName) + " user");
    TOODBTransaction transaction(*FOODB);
    const int passwordId = user.GetUserPasswordID();
    // A user whose password record is already gone can still be deleted, as the key is tested
    // before the record is read.
    if (passwordId != 0 && FOODB->KeyExists(&TUserPassword::StaticClass(), passwordId))
        FOODB->DeletePassword(*FOODB->GetPassword(passwordId));
    FOODB->DeleteUser(user);
    UpdateUserAfterCommit(user, true);
    SendAfterCommit("MLEVENT_USERDELETE", std::to_string(user.GetUserID()));
}

// ---- passwords ----

void TVeltoServerEngine::GetUserPasswords(TUserPasswords &list)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->GetPasswords(list);
}

// Stores the record as it comes. The hash format is checked in the overload that takes an id and a
// hash.
void TVeltoServerEngine::SaveUserPassword(TUserPassword &password)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->SetPassword(password);
}

void TVeltoServerEngine::SaveUserPassword(int passwordId, const std::string &hash)
{
    // Anything else would lock the user out while the call reports success.
    if (!IsPasswordHash(hash))
        throw EVeltoServerEngine("Invalid password hash");
    TOODBTransaction transaction(*FOODB);
    // Tested first, so that an unknown id gives an error that names it and no record is written.
    if (!FOODB->KeyExists(&TUserPassword::StaticClass(), passwordId))
        RaisePasswordNotFound(passwordId);
    const std::unique_ptr<TUserPassword> password = FOODB->GetPassword(passwordId);
    password->SetPassword(hash);
    FOODB->SetPassword(*password);
}

std::string TVeltoServerEngine::StoredPasswordHash(int passwordId)
{
    TOODBTransaction transaction(*FOODB);
    if (!FOODB->KeyExists(&TUserPassword::StaticClass(), passwordId))
        RaisePasswordNotFound(passwordId);
    return FOODB->GetPassword(passwordId)->GetPassword();
}

// Returns the answer expected for the challenge, computed from the stored hash, and not the hash
// itself. AuthenticateUser computes its answer in the same way.
std::string TVeltoServerEngine::GetUserPassword(int passwordId, const std::string &challenge)
{
    return GetRandomChallenge(StoredPasswordHash(passwordId), challenge);
}

// Finds the user's password record, works out the expected answer and compares it with the given
// one. A wrong answer returns false, but a password record that does not exist raises an
// exception, so callers must expect both.
bool TVeltoServerEngine::AuthenticateUser(int userId, const std::string &answer, const std::string &challenge)
{
    auto user = TCvUser::Create();
    user->EndUpdate();
    // An unknown user id leaves the new record as created, and the password lookup below then runs
    // with the id that record holds.
    GetUser(userId, *user);
    const std::string stored = StoredPasswordHash(user->GetUserPasswordID());
    // The format is tested before the answer, so a user whose hash has not been set is refused
    // whatever the answer is.
    return IsPasswordHash(stored) && GetRandomChallenge(stored, challenge) == answer;
}

// ---- access levels ----

void TVeltoServerEngine::GetAccessLevels(TAccessLevels &list)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->GetAccessLevels(list);
}

void TVeltoServerEngine::GetAccessLevel(int accessLevelId, TAccessLevel &level)
{
    TOODBTransaction transaction(*FOODB);
    // An unknown id leaves the caller's level unchanged and raises nothing.
    if (FOODB->KeyExists(&TAccessLevel::StaticClass(), accessLevelId))
        FOODB->GetAccessLevel(accessLevelId, level);
}

int TVeltoServerEngine::GetAccessLevelIdByName(const std::string &name)
{
    TOODBTransaction transaction(*FOODB);
    return FOODB->GetAccessLevelIdByName(name);
}

// Returns true or raises; it does not return false. An empty name is refused, and so is a name
// that another level has by SameText. The level's own id is skipped, so it can be saved again
// under its name.
bool TVeltoServerEngine::VerifyAccessLevel(const TAccessLevel &level)
{
    if (level.GetName().empty())
        throw EVeltoServerEngine("You can not create an Access level with no name.");
    TAccessLevels levels;
    {
        TOODBTransaction transaction(*FOODB);
        FOODB->GetAccessLevels(levels);
    }
    for (const TAccessLevel *other : levels.Records())
        if (other->GetAccessLevelID() != level.GetAccessLevelID() && SameText(other->GetName(), level.GetName()))
            throw EVeltoServerEngine("Access level \"" + UpperCase(level.GetName()) + "\" already exists.");
    return true;
}

// Verifies and stores the level, then gives it its action settings. The settings and the event
// carry the level's id, so both come after the save. One transaction covers the level and its
// settings, so a failure with the settings does not leave a level without them.
void TVeltoServerEngine::SetAccessLevel(TAccessLevel &level)
{
    VerifyAccessLevel(level);
    TOODBTransaction transaction(*FOODB);
    FOODB->SetAccessLevel(level);
    CreateVeltoActionSettings(level);
    SendAfterCommit("MLEVENT_ACCESSLVLSUPDATE", std::to_string(level.GetAccessLevelID()));
}

// Stores the list as a whole, without the name check and without creating settings. A single event
// with an empty text stands for the whole list.
void TVeltoServerEngine::SetAccessLevels(TAccessLevels &list)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->SetAccessLevels(list);
    SendAfterCommit("MLEVENT_ACCESSLVLSUPDATE", "");
}

void TVeltoServerEngine::DeleteAccessLevel(int accessLevelId)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->DeleteAccessLevel(accessLevelId);
    SendAfterCommit("MLEVENT_ACCESSLVLSDELETE", std::to_string(accessLevelId));
}

// ---- actions and rights ----

void TVeltoServerEngine::GetVeltoActions(TVeltoActions &list)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->GetVeltoActions(list);
}

void TVeltoServerEngine::SetVeltoAction(TVeltoAction &action)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->SetVeltoAction(action);
}

void TVeltoServerEngine::SetVeltoActions(TVeltoActions &list)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->SetVeltoActions(list);
}

void TVeltoServerEngine::DeleteVeltoAction(TVeltoAction &action)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->DeleteVeltoAction(action);
}

void TVeltoServerEngine::GetVeltoActionSettings(TVeltoActionSettings &list)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->GetVeltoActionSettings(list);
}

void TVeltoServerEngine::GetVeltoActionSettings(TVeltoActionSettings &list, int accessLevelId)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->GetVeltoActionSettings(list, accessLevelId);
}

void TVeltoServerEngine::GetVeltoActionSetting(int settingId, TVeltoActionSetting &setting)
{
    TOODBTransaction transaction(*FOODB);
    // As with GetAccessLevel, an unknown id leaves the caller's record unchanged.
    if (FOODB->KeyExists(&TVeltoActionSetting::StaticClass(), settingId))
        FOODB->GetVeltoActionSetting(settingId, setting);
}

void TVeltoServerEngine::SetVeltoActionSetting(TVeltoActionSetting &setting)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->SetVeltoActionSetting(setting);
    // Queued inside the transaction but sent after the commit, so that a client that reads the
    // setting on this event finds the new state.
    SendAfterCommit("MLEVENT_VELTOACTIONSETTINGUPDATE", std::to_string(setting.GetVeltoActionSettingID()));
}

void TVeltoServerEngine::SetVeltoActionSettings(TVeltoActionSettings &list)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->SetVeltoActionSettings(list);
    // One event per setting, in contrast to SetAccessLevels. The ids are read after the save, so
    // that settings stored for the first time are announced under their own ids.
    for (const TVeltoActionSetting *setting : list.Records())
        SendAfterCommit("MLEVENT_VELTOACTIONSETTINGUPDATE", std::to_string(setting->GetVeltoActionSettingID()));
}

void TVeltoServerEngine::DeleteVeltoActionSetting(TVeltoActionSetting &setting)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->DeleteVeltoActionSetting(setting);
    SendAfterCommit("MLEVENT_VELTOACTIONSETTINGDELETE", std::to_string(setting.GetVeltoActionSettingID()));
}

// Counts the level's settings in the database and answers true from the first one on.
bool TVeltoServerEngine::SettingsAlreadyExist(int accessLevelId)
{
    const TItemClass setting = &TVeltoActionSetting::StaticClass();
    TOODBTransaction transaction(*FOODB);
    return FOODB
               ->ExecuteQuery("SELECT COUNT(*) FROM " + FOODB->GetTableName(setting) + " WHERE " +
                                  FOODB->GetFieldName(setting, "AccessLevelID") + " = :LEVEL",
                              {{"LEVEL", accessLevelId}})
               .AsInteger() > 0;
}

// Gives a level one setting for each known action. A level that already has a setting gets nothing
// more: with 40 actions and one setting stored, the other 39 are not added. Saving an existing
// level again therefore keeps the rights it has, and an action added later gets no setting here
// for such a level.
void TVeltoServerEngine::CreateVeltoActionSettings(const TAccessLevel &level)
{
    TOODBTransaction transaction(*FOODB);
    TVeltoActions actions;
    FOODB->GetVeltoActions(actions);
    if (SettingsAlreadyExist(level.GetAccessLevelID()))
        return;
    TVeltoActionSettings settings;
    for (const TVeltoAction *action : actions.Records()) {
        TVeltoActionSetting *setting = settings.Add();
        // Lives for one pass of the loop, so each setting's update is closed before the list is
        // saved.
        TItemUpdate bracket(*setting, false);
        setting->SetVeltoActionID(action->GetVeltoActionID());
        setting->SetAccessLevelID(level.GetAccessLevelID());
        // Each action starts with the same encoded pair of flags, whatever the level.
        setting->SetSettings(EncodeVeltoActionSettings(false, true));
        setting->SetVeltoActionCode(EncodeVeltoActionCode(*action));
    }
    // Saved as one list, and before the events below, which need the ids of the stored settings.
    FOODB->SetVeltoActionSettings(settings);
    for (const TVeltoActionSetting *setting : settings.Records())
        SendAfterCommit("MLEVENT_VELTOACTIONSETTINGUPDATE", std::to_string(setting->GetVeltoActionSettingID()));
}
