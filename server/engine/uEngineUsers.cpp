// Engine operations on users, their password records, access levels and the
// rights of each level on the client's actions.
//
// The shared cache's copy of a saved or deleted user.

#include "server/engine/uEngineUsers.h"

#include "KroShare/uKroChallenge.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uVeltoConstants.h"
#include "model/users/uAccessLevel.h"
#include "model/users/uCvUser.h"
#include "model/users/uUserPassword.h"
#include "model/users/uVeltoAction.h"
#include "model/users/uVeltoActionSetting.h"
#include "server/engine/uGlobalDataCache.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/engine/uVeltoServerOODB.h"

namespace server {

namespace {

// What a new user's password record holds until a hash is set: no hash, so
// no answer passes (an empty stored hash would make the expected answer a
// function of the challenge alone).
constexpr std::string_view NoPasswordHash = "";

// The stored form GetPasswordHash gives.
bool IsPasswordHash(std::string_view text)
{
    // Exactly 32 digits or lower-case letters a to f; upper case is refused. The empty text of a
    // new password record already fails on its length.
    if (text.size() != 32)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// Marked as not returning, so callers go straight on after their KeyExists test and need no value
// for the missing case.
[[noreturn]] void RaisePasswordNotFound(int passwordId)
{
    throw EVeltoServerEngine("User password not found, ID " + std::to_string(passwordId));
}

} // namespace

// ---- users ----

const TCvUser *TEngineUsers::AdminUser()
{
    // Must come before CachedUsers, which only hands out the copy the engine holds. The pointer
    // returned belongs to that copy, so it should not be kept past the next CheckUsers.
    FEngine.CheckUsers();
    for (const TCvUser *user : CachedUsers().Records())
        if (user->GetUserName() == AdministratorUserName)
            return user;
    return nullptr;
}

void TEngineUsers::GetUsers(TCvUsers &list)
{
    FEngine.CheckUsers();
    list.Assign(CachedUsers());
}

// An unknown key is no error: user stays as the caller passed it, so a caller that must know has
// to look at the record afterwards.
void TEngineUsers::GetUser(int userId, TCvUser &user)
{
    FEngine.CheckUsers();
    for (const TCvUser *cached : CachedUsers().Records())
        if (cached->GetUserID() == userId) {
            user.Assign(*cached);
            return;
        }
}

// Compares without regard to case, whereas AdminUser wants the exact name. An unknown name gives
// -1.
int TEngineUsers::GetUserIDFromName(const std::string &name)
{
    FEngine.CheckUsers();
    for (const TCvUser *user : CachedUsers().Records())
        if (SameText(user->GetUserName(), name))
            return user->GetUserID();
    return -1;
}

bool TEngineUsers::UserNameExists(const TCvUser &user)
{
    FEngine.CheckUsers();
    // The user's own entry is left out by key, so a record can be saved again under the name it
    // has.
    for (const TCvUser *other : CachedUsers().Records())
        if (other->GetUserID() != user.GetUserID() && SameText(other->GetUserName(), user.GetUserName()))
            return true;
    return false;
}

bool TEngineUsers::HasStoredName(const TCvUser &user)
{
    FEngine.CheckUsers();
    // The comparison is exact, so a mere change of case counts as a new name in SaveUser.
    // UserNameExists then skips the user's own entry and lets the change through.
    for (const TCvUser *stored : CachedUsers().Records())
        if (stored->GetUserID() == user.GetUserID())
            return stored->GetUserName() == user.GetUserName();
    // A key that is not among the users has no stored name, so SaveUser checks the name of such a
    // record too.
    return false;
}

std::unique_ptr<TCvUser> TEngineUsers::GetAdminUser()
{
    const TCvUser *admin = AdminUser();
    if (!admin)
        return nullptr;
    // The caller gets its own copy, so changes to it do not reach the users the engine holds.
    auto copy = TCvUser::Create();
    copy->Assign(*admin);
    copy->EndUpdate();
    return copy;
}

void TEngineUsers::SaveUser(TCvUser &user)
{
    // The state comes with a client's record: a name that the stored user
    // of the key does not have is a change, whatever the state says.
    const TItemState state = user.State();
    if ((state == isCreated || state == isPersistentModified || !HasStoredName(user)) && UserNameExists(user))
        throw EVeltoServerEngine("User name already exists");
    // Recognised by key, because the name may be the very thing that was changed. The cached
    // record supplies the values to compare with; fields other than name and access level may be
    // changed.
    if (const TCvUser *admin = AdminUser(); admin && user.GetUserID() == admin->GetUserID()) {
        if (user.GetUserName() != admin->GetUserName())
            throw EVeltoServerEngine("Cannot modify " + admin->GetUserName() + " user name.");
        if (user.GetAccessLevel() != admin->GetAccessLevel())
            throw EVeltoServerEngine("Cannot modify " + admin->GetUserName() + " user access level.");
    }
    // Kept for the catch block. A value of 0 means that the user has no password record yet.
    const int passwordId = user.GetUserPasswordID();
    try {
        // A new password record and the user are written in one transaction, so a failure leaves
        // neither behind.
        TOODBTransaction transaction(FOODB);
        if (passwordId == 0) {
            auto password = TUserPassword::Create();
            password->SetPassword(std::string(NoPasswordHash));
            password->EndUpdate();
            // Stored before the user because the record's key, read in the next statement, has to
            // go into the user's row.
            FOODB.SetPassword(*password);
            user.SetUserPasswordID(password->GetPrimaryKey());
        }
        FOODB.SaveUser(user);
        // Queued before the message, so the shared cache already has the user when receivers of
        // the message ask for it.
        UpdateUserAfterCommit(user, false);
        SendAfterCommit("MLEVENT_USERUPDATE", std::to_string(user.GetUserID()));
    } catch (...) {
        // The new password record was rolled back: a second attempt with
        // this record must make another one.
        user.SetUserPasswordID(passwordId);
        throw;
    }
}

// Skips the rules on names and on the administrator, makes no password record and sends no
// message. The shared cache is still updated after the commit.
void TEngineUsers::SaveUserWithoutChecks(TCvUser &user)
{
    TOODBTransaction transaction(FOODB);
    FOODB.SaveUser(user);
    UpdateUserAfterCommit(user, false);
}

void TEngineUsers::DeleteUser(TCvUser &user)
{
    const TCvUser *admin = AdminUser();
    // Refused by key and by name: the key finds the administrator when the caller's record carries
    // another name, and the name finds it when the record carries another key.
    if ((admin && user.GetUserID() == admin->GetUserID()) || user.GetUserName() == AdministratorUserName)
        throw EVeltoServerEngine("Cannot delete " + std::string(AdministratorUserName) + " user");
    TOODBTransaction transaction(FOODB);
    const int passwordId = user.GetUserPasswordID();
    // A password record that is already gone is passed over, so the user can still be deleted.
    // Both deletions share the transaction and fail together.
    if (passwordId != 0 && FOODB.KeyExists(&TUserPassword::StaticClass(), passwordId))
        FOODB.DeletePassword(*FOODB.GetPassword(passwordId));
    FOODB.DeleteUser(user);
    UpdateUserAfterCommit(user, true);
    SendAfterCommit("MLEVENT_USERDELETE", std::to_string(user.GetUserID()));
}

// ---- passwords ----

void TEngineUsers::GetUserPasswords(TUserPasswords &list)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetPasswords(list);
}

void TEngineUsers::SaveUserPassword(TUserPassword &password)
{
    TOODBTransaction transaction(FOODB);
    FOODB.SetPassword(password);
}

void TEngineUsers::SaveUserPassword(int passwordId, const std::string &hash)
{
    // Anything else would lock the user out while the call reports success.
    if (!IsPasswordHash(hash))
        throw EVeltoServerEngine("Invalid password hash");
    // Opened only after the form check, so a refused text causes no work in the store.
    TOODBTransaction transaction(FOODB);
    if (!FOODB.KeyExists(&TUserPassword::StaticClass(), passwordId))
        RaisePasswordNotFound(passwordId);
    // The stored record is read, changed and written back, so only its hash differs afterwards.
    const std::unique_ptr<TUserPassword> password = FOODB.GetPassword(passwordId);
    password->SetPassword(hash);
    FOODB.SetPassword(*password);
}

std::string TEngineUsers::StoredPasswordHash(int passwordId)
{
    TOODBTransaction transaction(FOODB);
    // An unknown key raises; an empty text would look like a record whose hash has not been set.
    if (!FOODB.KeyExists(&TUserPassword::StaticClass(), passwordId))
        RaisePasswordNotFound(passwordId);
    return FOODB.GetPassword(passwordId)->GetPassword();
}

std::string TEngineUsers::GetUserPassword(int passwordId, const std::string &challenge)
{
    // Gives the answer expected for this challenge, not the stored hash, whatever the name
    // suggests.
    return GetRandomChallenge(StoredPasswordHash(passwordId), challenge);
}

bool TEngineUsers::AuthenticateUser(int userId, const std::string &answer, const std::string &challenge)
{
    auto user = TCvUser::Create();
    user->EndUpdate();
    GetUser(userId, *user);
    // A missing password record raises here, so callers must expect an exception as well as a
    // false answer. For an unknown user the lookup runs with the key of the freshly created
    // record.
    const std::string stored = StoredPasswordHash(user->GetUserPasswordID());
    // The form is tested first: a record that still holds the empty text answers false for
    // whatever the client sent, and no expected answer is computed from it.
    return IsPasswordHash(stored) && GetRandomChallenge(stored, challenge) == answer;
}

// ---- access levels ----

void TEngineUsers::GetAccessLevels(TAccessLevels &list)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetAccessLevels(list);
}

void TEngineUsers::GetAccessLevel(int accessLevelId, TAccessLevel &level)
{
    TOODBTransaction transaction(FOODB);
    // An unknown key leaves level as the caller passed it.
    if (FOODB.KeyExists(&TAccessLevel::StaticClass(), accessLevelId))
        FOODB.GetAccessLevel(accessLevelId, level);
}

int TEngineUsers::GetAccessLevelIdByName(const std::string &name)
{
    TOODBTransaction transaction(FOODB);
    return FOODB.GetAccessLevelIdByName(name);
}

// Either returns true or raises with a message meant for the user; it does not return false.
bool TEngineUsers::VerifyAccessLevel(const TAccessLevel &level)
{
    if (level.GetName().empty())
        throw EVeltoServerEngine("You can not create an Access level with no name.");
    TAccessLevels levels;
    {
        TOODBTransaction transaction(FOODB);
        FOODB.GetAccessLevels(levels);
    }
    // The level's own entry is skipped by key, so it can be saved again under its name. Case is
    // ignored: "Service" and "SERVICE" clash.
    for (const TAccessLevel *other : levels.Records())
        if (other->GetAccessLevelID() != level.GetAccessLevelID() && SameText(other->GetName(), level.GetName()))
            throw EVeltoServerEngine("Access level \"" + UpperCase(level.GetName()) + "\" already exists.");
    return true;
}

void TEngineUsers::SetAccessLevel(TAccessLevel &level)
{
    // Comes before the transaction, so a refused level writes nothing.
    VerifyAccessLevel(level);
    TOODBTransaction transaction(FOODB);
    FOODB.SetAccessLevel(level);
    // The level has to be stored first, because its settings refer to its key. The call's own
    // transaction level lies inside this one, so level and settings are committed together, and
    // the messages for the settings are queued ahead of the level's.
    CreateVeltoActionSettings(level);
    SendAfterCommit("MLEVENT_ACCESSLVLSUPDATE", std::to_string(level.GetAccessLevelID()));
}

void TEngineUsers::SetAccessLevels(TAccessLevels &list)
{
    TOODBTransaction transaction(FOODB);
    FOODB.SetAccessLevels(list);
    // One message with an empty text stands for the whole list, where a single level sends its
    // key.
    SendAfterCommit("MLEVENT_ACCESSLVLSUPDATE", "");
}

void TEngineUsers::DeleteAccessLevel(int accessLevelId)
{
    TOODBTransaction transaction(FOODB);
    FOODB.DeleteAccessLevel(accessLevelId);
    SendAfterCommit("MLEVENT_ACCESSLVLSDELETE", std::to_string(accessLevelId));
}

// ---- actions and rights ----

void TEngineUsers::GetVeltoActions(TVeltoActions &list)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetVeltoActions(list);
}

void TEngineUsers::SetVeltoAction(TVeltoAction &action)
{
    TOODBTransaction transaction(FOODB);
    FOODB.SetVeltoAction(action);
}

void TEngineUsers::SetVeltoActions(TVeltoActions &list)
{
    TOODBTransaction transaction(FOODB);
    FOODB.SetVeltoActions(list);
}

void TEngineUsers::DeleteVeltoAction(TVeltoAction &action)
{
    TOODBTransaction transaction(FOODB);
    FOODB.DeleteVeltoAction(action);
}

void TEngineUsers::GetVeltoActionSettings(TVeltoActionSettings &list)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetVeltoActionSettings(list);
}

void TEngineUsers::GetVeltoActionSettings(TVeltoActionSettings &list, int accessLevelId)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetVeltoActionSettings(list, accessLevelId);
}

void TEngineUsers::GetVeltoActionSetting(int settingId, TVeltoActionSetting &setting)
{
    TOODBTransaction transaction(FOODB);
    if (FOODB.KeyExists(&TVeltoActionSetting::StaticClass(), settingId))
        FOODB.GetVeltoActionSetting(settingId, setting);
}

void TEngineUsers::SetVeltoActionSetting(TVeltoActionSetting &setting)
{
    TOODBTransaction transaction(FOODB);
    FOODB.SetVeltoActionSetting(setting);
    SendAfterCommit("MLEVENT_VELTOACTIONSETTINGUPDATE", std::to_string(setting.GetVeltoActionSettingID()));
}

void TEngineUsers::SetVeltoActionSettings(TVeltoActionSettings &list)
{
    TOODBTransaction transaction(FOODB);
    FOODB.SetVeltoActionSettings(list);
    // The messages are queued after the save, when each setting has its key.
    for (const TVeltoActionSetting *setting : list.Records())
        SendAfterCommit("MLEVENT_VELTOACTIONSETTINGUPDATE", std::to_string(setting->GetVeltoActionSettingID()));
}

void TEngineUsers::DeleteVeltoActionSetting(TVeltoActionSetting &setting)
{
    TOODBTransaction transaction(FOODB);
    FOODB.DeleteVeltoActionSetting(setting);
    SendAfterCommit("MLEVENT_VELTOACTIONSETTINGDELETE", std::to_string(setting.GetVeltoActionSettingID()));
}

bool TEngineUsers::SettingsAlreadyExist(int accessLevelId)
{
    const TItemClass setting = &TVeltoActionSetting::StaticClass();
    TOODBTransaction transaction(FOODB);
    // Table and field names come from the class's mapping, and the level is bound as a parameter.
    // COUNT gives one value even when no row matches.
    return FOODB.ExecuteQuery("SELECT COUNT(*) FROM " + FOODB.GetTableName(setting) + " WHERE " +
                                  FOODB.GetFieldName(setting, "AccessLevelID") + " = :LEVEL",
                              {{"LEVEL", accessLevelId}})
               .AsInteger() > 0;
}

void TEngineUsers::CreateVeltoActionSettings(const TAccessLevel &level)
{
    TOODBTransaction transaction(FOODB);
    TVeltoActions actions;
    FOODB.GetVeltoActions(actions);
    // A level with even one setting is left alone, so saving it again does not overwrite rights
    // that were edited. A level without any gets one for each action: 40 actions give 40 settings.
    if (SettingsAlreadyExist(level.GetAccessLevelID()))
        return;
    TVeltoActionSettings settings;
    for (const TVeltoAction *action : actions.Records()) {
        TVeltoActionSetting *setting = settings.Add();
        // Lives to the end of the loop body, so the four assignments below all fall inside one
        // update.
        TItemUpdate bracket(*setting, false);
        setting->SetVeltoActionID(action->GetVeltoActionID());
        setting->SetAccessLevelID(level.GetAccessLevelID());
        setting->SetSettings(EncodeVeltoActionSettings(false, true));
        setting->SetVeltoActionCode(EncodeVeltoActionCode(*action));
    }
    // Saved as one list; the loop below then reads the keys for the messages.
    FOODB.SetVeltoActionSettings(settings);
    for (const TVeltoActionSetting *setting : settings.Records())
        SendAfterCommit("MLEVENT_VELTOACTIONSETTINGUPDATE", std::to_string(setting->GetVeltoActionSettingID()));
}

void TEngineUsers::UpdateUserAfterCommit(const TCvUser &user, bool deleted)
{
    // The caller's record may change or go before the commit.
    std::shared_ptr<TCvUser> copy = TCvUser::Create();
    copy->Assign(user);
    copy->EndUpdate();
    // The callback holds the cache and the shared copy, not this store or the caller's record. If
    // the transaction fails it does not run, and the cache keeps the user as it was.
    FOODB.AfterCommit([&cache = FDataCache, copy, deleted] { cache.UpdateUser(*copy, deleted); });
}

} // namespace server
