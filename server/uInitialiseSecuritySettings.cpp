/*
 * Gives a database its access levels, actions and rights, and a new one its shared account, all in
 * one transaction. A database without users is seeded; one with users but without the action
 * ACTION_IMPORT_NEW has its levels, actions and rights deleted and rebuilt, and its users moved to
 * the new levels by name; any other is left alone. The steps hand data on through members: the new
 * level keys and action records feed the rights, and the old levels feed the move of the users, so
 * their order is fixed. The lists are only appended to, so one object serves one run.
 */
#include "server/uInitialiseSecuritySettings.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKroChallenge.h"
#include "KroShare/uVeltoConstants.h"
#include "KroShare/uVeltoSecurity.h"
#include "model/users/uCvUser.h"
#include "model/users/uUserPassword.h"
#include "server/engine/uGlobalDataCache.h"
#include "server/engine/uVeltoServerOODB.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

namespace server {

namespace {

// These names are also search keys: the rebuild matches the levels of an existing database by
// them, and the shared account finds its level by the third. After a change here, users on a level
// of the old name would be moved to Guest.
constexpr const char *GuestLevel = "Guest";
constexpr const char *UserLevel = "User";
constexpr const char *AdminLevel = "Admin";

// The levels besides Admin that may use an action on a new database.
struct TDefaultRights {
    bool User;
    bool Guest;
};
constexpr TDefaultRights UserAndGuest{.User = true, .Guest = true};
constexpr TDefaultRights UserOnly{.User = true, .Guest = false};
constexpr TDefaultRights AdminOnly{.User = false, .Guest = false};
// Empty, which differs from AdminOnly: no setting is written for any level, not even for Admin,
// whereas AdminOnly writes three settings of which one is enabled.
constexpr std::optional<TDefaultRights> NoRights;

// The actions a database gets, in this order; names, captions and sections
// are those of VeltoActionTable. Two of them get no rights at all.
struct TSeedAction {
    TVeltoActionCode Code;
    std::optional<TDefaultRights> Rights;
};

// An entry added here reaches new databases and those still to be rebuilt. A database that already
// holds ACTION_IMPORT_NEW is not touched, so it does not get the new action from this code.
constexpr TSeedAction SeedActions[] = {
    {ACTION_DASHBOARD_REPORT, NoRights},
    {ACTION_DASHBOARD_REFRESH, UserAndGuest},
    {ACTION_DASHBOARD_CLEAR, UserAndGuest},
    {ACTION_DASHBOARD_COMPACT, UserAndGuest},
    {ACTION_ALARM_STATUS_DEFER, UserOnly},
    {ACTION_ALARM_STATUS_CLEAR, UserOnly},
    {ACTION_ALARM_STATUS_NOTIFY, UserOnly},
    {ACTION_ALARM_STATUS_QUERY, UserAndGuest},
    {ACTION_ALARM_STATUS_SAVE, UserAndGuest},
    {ACTION_ALARM_STATUS_SAVE_NOTES, UserAndGuest},
    {ACTION_ALARM_STATUS_ARCHIVE, UserAndGuest},
    {ACTION_ALARM_STATUS_ARCHIVE_ALL, UserAndGuest},
    {ACTION_REPORTS_CANCEL, UserAndGuest},
    {ACTION_REPORTS_DELETE, UserOnly},
    {ACTION_REPORTS_REFRESH, UserAndGuest},
    {ACTION_REPORTS_NEW, UserAndGuest},
    {ACTION_REALTIME_SAVE_REPORT, UserAndGuest},
    {ACTION_REALTIME_SITE_LOG, UserAndGuest},
    {ACTION_REALTIME_PREVIEW_REPORT, UserAndGuest},
    {ACTION_REALTIME_CLEAR_ALARMS, UserOnly},
    {ACTION_MEASUREMENT_SAVE_DATA, UserAndGuest},
    {ACTION_MEASUREMENT_PRINT_GRAPH, UserAndGuest},
    {ACTION_MEASUREMENT_AUTO_REFRESH, UserAndGuest},
    {ACTION_TREND_SAVE_DATA, UserAndGuest},
    {ACTION_TREND_PRINT_GRAPH, UserAndGuest},
    {ACTION_DAILY_DATA_REPORT, UserAndGuest},
    {ACTION_IMPORT_NEW, AdminOnly},
    {ACTION_IMPORT_CANCEL, AdminOnly},
    {ACTION_IMPORT_REFRESH, AdminOnly},
    {ACTION_EXPORT_NEW, AdminOnly},
    {ACTION_EXPORT_OPEN_FOLDER, AdminOnly},
    {ACTION_EXPORT_CANCEL, AdminOnly},
    {ACTION_EXPORT_REFRESH, AdminOnly},
    {ACTION_EXPORT_DELETE, AdminOnly},
    {ACTION_EXPORT_COPY_TO, AdminOnly},
    {ACTION_MEMORY_DOWNLOAD_FORCE, UserAndGuest},
    {ACTION_MEMORY_DOWNLOAD_DELETE, UserOnly},
    {ACTION_MEMORY_DOWNLOAD_PRIORITY, UserAndGuest},
    {ACTION_MEMORY_DOWNLOAD_DELETEALL, NoRights},
    {ACTION_COMMS_RESET, UserOnly},
    {ACTION_COMMS_RESET_SITE, UserOnly},
    {ACTION_COMMS_FORCE_UPDATE, UserOnly},
    {ACTION_BATTERY_TYPES_EDIT, UserOnly},
    {ACTION_SITE_CONFIG_EDIT, UserOnly},
    {ACTION_SITE_CONFIG_ENABLE_DISABLE, AdminOnly},
    {ACTION_SITE_CONFIG_DISABLE_ALL, AdminOnly},
    {ACTION_SITE_CONFIG_ALTER_SITE_NAME, AdminOnly},
    {ACTION_SITE_CONFIG_LOG_VIEW, UserOnly},
    {ACTION_SITE_CONFIG_LOG_ADD, UserOnly},
    {ACTION_SITE_CONFIG_LOG_DELETE, UserOnly},
    {ACTION_SITE_CONFIG_SYNC_TIME, AdminOnly},
    {ACTION_SITE_CONFIG_SET_TIME, AdminOnly},
    {ACTION_SITE_CONFIG_SYNC_STRCONFIG, AdminOnly},
    {ACTION_NOTIFICATIONS_EDIT, AdminOnly},
};

// The code must be in the table, as the search result is used without a test for the end. The
// reference points into the table itself and stays good after the local span is gone.
const TVeltoActionEntry &EntryOf(TVeltoActionCode code)
{
    const std::span<const TVeltoActionEntry> table = VeltoActionTable();
    // Every code of SeedActions is an enumerator of the same table.
    return *std::ranges::find(table, static_cast<int>(code), &TVeltoActionEntry::Code);
}

void AddLevel(TAccessLevels &list, const char *name, const char *description)
{
    TAccessLevel *level = list.Add();
    // Declared before the setters so that it ends after them, when the function returns; the list
    // is handed to the engine only after that.
    TItemUpdate bracket(*level, false);
    level->SetName(name);
    level->SetDescription(description);
}

std::string Quoted(const std::string &text)
{
    return "\"" + text + "\"";
}

} // namespace

TInitialiseSecuritySettings::TInitialiseSecuritySettings(const TServerServices &services, std::string credentialsFile,
                                                         TGlobalDataCache &cache)
    : FCredentialsFile(std::move(credentialsFile)), FEngine(cache, services)
{
}

TInitialiseSecuritySettings::TInitialiseSecuritySettings(const TServerServices &services, std::string credentialsFile)
    : TInitialiseSecuritySettings(services, std::move(credentialsFile), GlobalDataCache())
{
}

// Picks one of three paths. No users: seed everything and add the account. Users but no
// ACTION_IMPORT_NEW: rebuild and keep the users. Otherwise nothing is written, which is the usual
// case from the second start on.
void TInitialiseSecuritySettings::InitialiseSecuritySettings()
{
    // One transaction: the engine's operations nest in it, and a failure
    // anywhere rolls every step back, so the next start finds the database
    // as this one did.
    TOODBTransaction transaction(FEngine.OODB());
    TCvUsers users;
    FEngine.Users().GetUsers(users);
    if (users.Count() == 0) {
        // Before anything is written: levels without the account would be
        // seeded again at the next start, since no users marks a new database.
        const std::string password = GlobalAccountPassword();
        CreateAccessLevels();
        CreateVeltoActions();
        CreateDefaultVeltoActionsSettings();
        CreateGlobalUser(password);
        // The message waits for the commit, so a run that is rolled back does not report settings
        // that are not there.
        FEngine.OODB().AfterCommit([] {
            Log("Security settings created: access levels, actions and rights, and the user GLOBAL", ltNormal);
        });
    } else if (!HasNewPermissions()) {
        // Must come before CreateAccessLevels: it reads the old levels from the database, and
        // afterwards the new ones would be among them and be deleted too.
        DeleteLevels();
        DeleteActions();
        DeletePermissions();
        CreateAccessLevels();
        CreateVeltoActions();
        CreateDefaultVeltoActionsSettings();
        // Last, since it needs both the old levels kept by DeleteLevels and the new keys from
        // CreateAccessLevels.
        ReassignUserLevels();
        FEngine.OODB().AfterCommit(
            [] { Log("Security settings rebuilt: access levels, actions and rights", ltNormal); });
    }
}

std::string TInitialiseSecuritySettings::GlobalAccountPassword() const
{
    // Opening a store that does not exist would create one.
    std::string password;
    if (std::filesystem::exists(FCredentialsFile))
        password = TVeltoSecurity(FCredentialsFile).ReadData(VeltoSecuritySlot::GlobalAccountPassword);
    // A missing store and an empty slot both end here with the same error, which rolls the
    // transaction back and names the slot and the file to fill.
    if (password.empty())
        throw EInitialiseSecuritySettings(
            "The password of the user GLOBAL (slot " + std::to_string(VeltoSecuritySlot::GlobalAccountPassword) +
            " of the credentials store " + FCredentialsFile +
            ") is not set, and a new database needs it: store it with \"VeltoSetup store-global-password\"");
    return password;
}

// ---- levels, actions and rights ----

void TInitialiseSecuritySettings::CreateAccessLevels()
{
    AddLevel(FAccessLevels, GuestLevel, "Guests are only able to view the alarms.");
    AddLevel(FAccessLevels, UserLevel, "Users have general access to most sections.");
    AddLevel(FAccessLevels, AdminLevel, "Administrators have access to all screens.");
    FEngine.Users().SetAccessLevels(FAccessLevels);
    // The keys are read after the save, by position: 0 is Guest, 1 User and 2 Admin, as added
    // above. Another order of the AddLevel calls would swap the rights of the levels without any
    // error.
    FAccessLvlGuestID = FAccessLevels.GetItem(0)->GetAccessLevelID();
    FAccessLvlUserID = FAccessLevels.GetItem(1)->GetAccessLevelID();
    FAccessLvlAdminID = FAccessLevels.GetItem(2)->GetAccessLevelID();
}

void TInitialiseSecuritySettings::CreateVeltoActions()
{
    for (const TSeedAction &seed : SeedActions) {
        const TVeltoActionEntry &entry = EntryOf(seed.Code);
        TVeltoAction *action = FVeltoActions.Add();
        // Ends with each pass of the loop, so every record is complete when the whole list is
        // saved below.
        TItemUpdate bracket(*action, false);
        action->SetName(std::string(entry.Name));
        action->SetDescription(std::string(entry.Caption));
        action->SetSection(entry.Section());
        action->SetActionType(VeltoActionTypeAllow);
    }
    FEngine.Users().SetVeltoActions(FVeltoActions);
}

void TInitialiseSecuritySettings::CreateDefaultVeltoActionsSettings()
{
    // Holds pointers to the records in FVeltoActions, which must not change while the map is in
    // use. The std::less<> comparison lets the table's name be looked up without making a string
    // of it first.
    std::map<std::string, const TVeltoAction *, std::less<>> byName;
    for (const TVeltoAction *action : FVeltoActions.Records())
        byName.emplace(action->GetName(), action);
    for (const TSeedAction &seed : SeedActions) {
        if (!seed.Rights)
            continue;
        const TVeltoActionEntry &entry = EntryOf(seed.Code);
        const auto found = byName.find(entry.Name);
        // An action missing from the list fails the whole run rather than leaving a database in
        // which it has no rights.
        if (found == byName.end())
            throw EInitialiseSecuritySettings("The action " + std::string(entry.Name) + " was not created");
        CreateDefaultVeltoActionsSetting(*found->second, entry.Code, seed.Rights->User, seed.Rights->Guest);
    }
    FEngine.Users().SetVeltoActionSettings(FVeltoActionSettings);
}

// Writes three settings for an action, one for each level. ACTION_REPORTS_DELETE, for example, is
// UserOnly: disabled for Guest, enabled for User and Admin. All three are marked visible, so a
// level without the right differs only in the enabled part.
void TInitialiseSecuritySettings::CreateDefaultVeltoActionsSetting(const TVeltoAction &action, int code, bool user,
                                                                   bool guest)
{
    EncodeSetting(FAccessLvlGuestID, guest, true, action, code);
    EncodeSetting(FAccessLvlUserID, user, true, action, code);
    EncodeSetting(FAccessLvlAdminID, true, true, action, code);
}

void TInitialiseSecuritySettings::EncodeSetting(int accessLevelId, bool enabled, bool visible,
                                                const TVeltoAction &action, int code)
{
    TVeltoActionSetting *setting = FVeltoActionSettings.Add();
    TItemUpdate bracket(*setting, false);
    setting->SetAccessLevelID(accessLevelId);
    // The action must have been saved already, as its key is read here; CreateVeltoActions
    // therefore runs before the rights are made.
    setting->SetVeltoActionID(action.GetVeltoActionID());
    setting->SetVeltoActionCode(code);
    setting->SetSettings(EncodeVeltoActionSettings(enabled, visible));
}

// ---- the shared account ----

void TInitialiseSecuritySettings::CreateGlobalUser(const std::string &password)
{
    // The level first, and the user only once its password record is
    // saved: a user without one could never log in.
    const int adminId = FEngine.Users().GetAccessLevelIdByName(AdminLevel);
    // The lookup answers -1 when there is no such level or more than one; the account is then not
    // created and the run is rolled back.
    if (adminId == -1)
        throw EInitialiseSecuritySettings("The user GLOBAL cannot be created: there is not exactly one access level "
                                          "named \"Admin\"");
    auto passwordRecord = TUserPassword::Create();
    // The user name goes into the hash, so it must be the same constant that the user record gets
    // below; with another name the stored hash would not fit the account.
    passwordRecord->SetPassword(GetPasswordHash(std::string(AdministratorUserName), password));
    passwordRecord->EndUpdate();
    FEngine.Users().SaveUserPassword(*passwordRecord);

    auto user = TCvUser::Create();
    user->SetUserName(std::string(AdministratorUserName));
    user->SetAccessLevel(adminId);
    // The key of the password record is read only after that record has been saved above; it is
    // what ties the user to the password.
    user->SetUserPasswordID(passwordRecord->GetUserPasswordID());
    user->EndUpdate();
    FEngine.Users().SaveUser(*user);
}

// ---- the rebuild ----

bool TInitialiseSecuritySettings::HasNewPermissions()
{
    TVeltoActions actions;
    FEngine.Users().GetVeltoActions(actions);
    // This one action marks a database as up to date. It must stay in SeedActions: without it a
    // rebuilt database would not be recognised, and each start would rebuild it again.
    for (const TVeltoAction *action : actions.Records())
        if (action->GetName() == "ACTION_IMPORT_NEW")
            return true;
    return false;
}

void TInitialiseSecuritySettings::DeleteLevels()
{
    // Kept in a member because the rows are deleted right after: ReassignUserLevels still needs
    // the names that belong to the old keys.
    FEngine.Users().GetAccessLevels(FOldAccessLevels);
    for (const TAccessLevel *level : FOldAccessLevels.Records())
        FEngine.Users().DeleteAccessLevel(level->GetAccessLevelID());
}

void TInitialiseSecuritySettings::DeleteActions()
{
    TVeltoActions actions;
    FEngine.Users().GetVeltoActions(actions);
    for (TVeltoAction *action : actions.Records())
        FEngine.Users().DeleteVeltoAction(*action);
}

// Deletes every setting, including those changed since the database was made; after a rebuild the
// rights are the defaults of SeedActions.
void TInitialiseSecuritySettings::DeletePermissions()
{
    TVeltoActionSettings settings;
    FEngine.Users().GetVeltoActionSettings(settings);
    for (TVeltoActionSetting *setting : settings.Records())
        FEngine.Users().DeleteVeltoActionSetting(*setting);
}

// Moves each user by the name of the old level, as the keys have changed. If key 7 was the old
// "User" level, a user with 7 gets the new key of "User"; one whose level was called "Operators"
// gets Guest.
void TInitialiseSecuritySettings::ReassignUserLevels()
{
    // Only the three levels of the system carry over; a user of any other
    // level (or of none) gets the least rights rather than a key the rebuild
    // has just deleted.
    const std::map<std::string, int, std::less<>> newLevels = {
        {GuestLevel, FAccessLvlGuestID}, {UserLevel, FAccessLvlUserID}, {AdminLevel, FAccessLvlAdminID}};
    TCvUsers users;
    FEngine.Users().GetUsers(users);
    for (TCvUser *user : users.Records()) {
        const int oldId = user->GetAccessLevel();
        // Null when the user's key matches no old level; the two lines below then choose Guest,
        // and the log line gives the key in place of a name.
        const TAccessLevel *old = FOldAccessLevels.GetItemByPrimaryKey(oldId);
        const auto kept = old ? newLevels.find(old->GetName()) : newLevels.end();
        // The second search cannot miss, as Guest is put into the map above, so target always
        // points at an entry.
        const auto target = kept != newLevels.end() ? kept : newLevels.find(GuestLevel);
        user->SetAccessLevel(target->second);
        FEngine.Users().SaveUserWithoutChecks(*user);
        // Told once the move has committed: a failed start moves nobody.
        FEngine.OODB().AfterCommit(
            [line = "User " + user->GetUserName() + " moved from access level " +
                    (old ? Quoted(old->GetName()) : "key " + std::to_string(oldId) + ", which did not exist,") +
                    " to " + Quoted(target->first)] { Log(line, ltNormal); });
    }
}

} // namespace server
