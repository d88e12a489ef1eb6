/*
 * Runs the security seeding against a test database and compares what is stored before and after.
 * The fixture supplies a credentials store in a temporary folder, helpers that store levels and
 * users, and Seed, which stands for one server start. Three situations are told apart: a database
 * without users is filled and needs the shared account's password, one with users but without the
 * newer rights is rebuilt, and one that has both is left alone. Snapshot is the main tool for
 * showing that a failed or repeated start changed nothing, so it has to be taken after the test's
 * own preparations.
 */
#include "server/uInitialiseSecuritySettings.h"

#include "KroShare/uItemPersistence.h"
#include "KroShare/uKroChallenge.h"
#include "KroShare/uVeltoSecurity.h"
#include "model/users/uCvUser.h"
#include "model/users/uUserPassword.h"
#include "server/engine/tests/EngineOperations.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uStoredRecord.h"
#include "testing/uLogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <stdlib.h>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

const std::string Password = "p7Rk2mQx9LbT4wZc8NvH3sJd";
const std::string Challenge = "{6F9619FF-8B86-4011-B42D-00C04FC964FF}";

// What a new database holds: every action in key order, with its code and
// whether User and Guest may use it (Admin always may); code 0 has no rights.
struct TExpectedAction {
    const char *Name;
    const char *Description;
    int Section;
    // Unless 0, the section times 100 plus a number within the section: 1410 is number 10 of
    // section 14.
    int Code;
    bool User;
    bool Guest;
};
constexpr bool Y = true;
constexpr bool N = false;
// The order matters: the test for a new database compares row i with the i-th stored action by
// key. There are 54 rows, two of them with code 0, so 52 actions carry rights.
const TExpectedAction ExpectedActions[] = {
    {"ACTION_DASHBOARD_REPORT", "Generate Reports", 1, 0, N, N},
    {"ACTION_DASHBOARD_REFRESH", "Refresh Dashboard", 1, 103, Y, Y},
    {"ACTION_DASHBOARD_CLEAR", "Clear Dashboard Alarms", 1, 104, Y, Y},
    {"ACTION_DASHBOARD_COMPACT", "Compact view", 1, 106, Y, Y},
    {"ACTION_ALARM_STATUS_DEFER", "Defer Alarms", 2, 202, Y, N},
    {"ACTION_ALARM_STATUS_CLEAR", "Clear Alarms", 2, 203, Y, N},
    {"ACTION_ALARM_STATUS_NOTIFY", "Notify of Alarms", 2, 204, Y, N},
    {"ACTION_ALARM_STATUS_QUERY", "Query History", 2, 205, Y, Y},
    {"ACTION_ALARM_STATUS_SAVE", "Save Alarms to disk", 2, 206, Y, Y},
    {"ACTION_ALARM_STATUS_SAVE_NOTES", "Edit alarm notes", 2, 207, Y, Y},
    {"ACTION_ALARM_STATUS_ARCHIVE", "Archive Alarms", 2, 208, Y, Y},
    {"ACTION_ALARM_STATUS_ARCHIVE_ALL", "Archive All Auto Cleared Alarms", 2, 209, Y, Y},
    {"ACTION_REPORTS_CANCEL", "Cancel Reports", 3, 302, Y, Y},
    {"ACTION_REPORTS_DELETE", "Delete Local Reports", 3, 303, Y, N},
    {"ACTION_REPORTS_REFRESH", "Refresh Reports List", 3, 304, Y, Y},
    {"ACTION_REPORTS_NEW", "Generate New Reports", 3, 305, Y, Y},
    {"ACTION_REALTIME_SAVE_REPORT", "Save Report", 4, 401, Y, Y},
    {"ACTION_REALTIME_SITE_LOG", "Create Site Log Entry", 4, 402, Y, Y},
    {"ACTION_REALTIME_PREVIEW_REPORT", "Preview Report", 4, 403, Y, Y},
    {"ACTION_REALTIME_CLEAR_ALARMS", "Clear Alarms", 4, 404, Y, N},
    {"ACTION_MEASUREMENT_SAVE_DATA", "Save Measurement Data", 5, 501, Y, Y},
    {"ACTION_MEASUREMENT_PRINT_GRAPH", "Print Measurement Graph", 5, 502, Y, Y},
    {"ACTION_MEASUREMENT_AUTO_REFRESH", "Auto Refresh", 5, 503, Y, Y},
    {"ACTION_TREND_SAVE_DATA", "Save Trend Data", 6, 601, Y, Y},
    {"ACTION_TREND_PRINT_GRAPH", "Print Trend Graph", 6, 602, Y, Y},
    {"ACTION_DAILY_DATA_REPORT", "Generate Report", 7, 701, Y, Y},
    {"ACTION_IMPORT_NEW", "Add New Imports", 8, 801, N, N},
    {"ACTION_IMPORT_CANCEL", "Cancel Imports", 8, 802, N, N},
    {"ACTION_IMPORT_REFRESH", "Refresh Imports", 8, 803, N, N},
    {"ACTION_EXPORT_NEW", "Create New Exports", 9, 901, N, N},
    {"ACTION_EXPORT_OPEN_FOLDER", "Open Export Folder", 9, 902, N, N},
    {"ACTION_EXPORT_CANCEL", "Cancel Exports", 9, 903, N, N},
    {"ACTION_EXPORT_REFRESH", "Refresh Export List", 9, 904, N, N},
    {"ACTION_EXPORT_DELETE", "Delete Export", 9, 905, N, N},
    {"ACTION_EXPORT_COPY_TO", "Copy Export To", 9, 906, N, N},
    {"ACTION_MEMORY_DOWNLOAD_FORCE", "Force Memory Downloads", 10, 1001, Y, Y},
    {"ACTION_MEMORY_DOWNLOAD_DELETE", "Delete Memory Downloads", 10, 1002, Y, N},
    {"ACTION_MEMORY_DOWNLOAD_PRIORITY", "Change Download Priority", 10, 1003, Y, Y},
    {"ACTION_MEMORY_DOWNLOAD_DELETEALL", "Delete All Memory Downloads", 10, 0, N, N},
    {"ACTION_COMMS_RESET", "Reset All Comms", 11, 1101, Y, N},
    {"ACTION_COMMS_RESET_SITE", "Reset Site Comms", 11, 1102, Y, N},
    {"ACTION_COMMS_FORCE_UPDATE", "Force Update", 11, 1103, Y, N},
    {"ACTION_BATTERY_TYPES_EDIT", "Edit Battery Types", 13, 1301, Y, N},
    {"ACTION_SITE_CONFIG_EDIT", "Edit Site Configurations", 14, 1401, Y, N},
    {"ACTION_SITE_CONFIG_ENABLE_DISABLE", "Enable and Disable Sites", 14, 1402, N, N},
    {"ACTION_SITE_CONFIG_DISABLE_ALL", "Disable All Sites At Once", 14, 1403, N, N},
    {"ACTION_SITE_CONFIG_ALTER_SITE_NAME", "Alter Site Name", 14, 1404, N, N},
    {"ACTION_SITE_CONFIG_LOG_VIEW", "View Site Log Entries", 14, 1405, Y, N},
    {"ACTION_SITE_CONFIG_LOG_ADD", "Add Site Log Entries", 14, 1406, Y, N},
    {"ACTION_SITE_CONFIG_LOG_DELETE", "Delete Site Log Entries", 14, 1407, Y, N},
    {"ACTION_SITE_CONFIG_SYNC_TIME", "Sync Monitor Time To PC Time", 14, 1408, N, N},
    {"ACTION_SITE_CONFIG_SET_TIME", "Set Time On Monitor", 14, 1409, N, N},
    {"ACTION_SITE_CONFIG_SYNC_STRCONFIG", "Update Velto", 14, 1410, N, N},
    {"ACTION_NOTIFICATIONS_EDIT", "Change Alarm Notifications", 15, 1501, N, N},
};

class InitialiseSecuritySettings : public EngineOperations {
protected:
    // The variable points into this test's own folder, so the key file is not shared with another
    // test. It has to be set before a credentials store is opened.
    void SetUp() override { ::setenv("VELTO_MACHINE_KEY", FTemp.File("machine.key").c_str(), 1); }
    void TearDown() override { ::unsetenv("VELTO_MACHINE_KEY"); }

    // An empty password is written like any other; the seeding then treats it as not set.
    void StoreGlobalPassword(const std::string &password)
    {
        TVeltoSecurity store(FStore);
        store.WriteData(VeltoSecuritySlot::GlobalAccountPassword, password);
        store.SaveToFile();
    }

    // One server start: a process of its own has a fresh cache of users.
    void Seed()
    {
        TGlobalDataCache cache;
        TInitialiseSecuritySettings(FServices, FStore, cache).InitialiseSecuritySettings();
    }

    // Every stored level, action, right, user and password record, each as
    // record XML; sorted.
    static std::vector<std::string> Snapshot()
    {
        std::vector<std::string> rows;
        const auto add = [&](const TItems &list) {
            for (int i = 0; i < list.Count(); ++i)
                rows.push_back(TItemPersistence_XML::AsString(list.GetItem(i)));
        };
        add(*StoredRecords<TAccessLevels>());
        add(*StoredRecords<TVeltoActions>());
        add(*StoredRecords<TVeltoActionSettings>());
        add(*StoredRecords<TCvUsers>());
        add(*StoredRecords<TUserPasswords>());
        // The lists are read without a sort order, so sorting keeps two snapshots of the same
        // records equal whatever order the database returns them in.
        std::ranges::sort(rows);
        return rows;
    }

    // name -> key
    template <typename TList>
    static std::map<std::string, int> KeysByName()
    {
        // If two records share a name, the later one read wins, so this suits only lists whose
        // names are unique.
        std::map<std::string, int> keys;
        const std::unique_ptr<TList> list = StoredRecords<TList>();
        for (const auto *record : list->Records())
            keys[record->GetName()] = record->GetPrimaryKey();
        return keys;
    }

    static int StoreLevel(const std::string &name)
    {
        return Stored<TAccessLevel>([&](TAccessLevel &level) {
            level.SetName(name);
            // Differs from the descriptions that the seeding writes, so a level stored here can be
            // told from a seeded one in a snapshot.
            level.SetDescription("old " + name);
        });
    }

    // The level key is stored as given, without a check that such a level exists; tests use this
    // to make users whose level is gone.
    static int StoreUser(const std::string &name, int accessLevel, int passwordId = 0)
    {
        return Stored<TCvUser>([&](TCvUser &user) {
            user.SetUserName(name);
            user.SetAccessLevel(accessLevel);
            user.SetUserPasswordID(passwordId);
            user.SetEMail(name + "@example.com");
        });
    }

    // A database from before the import and export rights: the three
    // levels and one of the users' own, one action with its rights.
    struct TOldDatabase {
        // The old keys by level name, kept so that a test can show that the rebuilt levels have
        // different ones.
        std::map<std::string, int> Levels;
        int Action;
    };
    static TOldDatabase StoreOldDatabase()
    {
        TOldDatabase old;
        for (const char *name : {"Guest", "User", "Admin", "Operators"})
            old.Levels[name] = StoreLevel(name);
        old.Action = Stored<TVeltoAction>([](TVeltoAction &action) {
            action.SetName("ACTION_DASHBOARD_REFRESH");
            action.SetSection(1);
        });
        // One right for each of the four levels, so the old database holds four rights where a
        // rebuilt one holds 156.
        for (const auto &[name, key] : old.Levels)
            Stored<TVeltoActionSetting>([&](TVeltoActionSetting &setting) {
                setting.SetAccessLevelID(key);
                setting.SetVeltoActionID(old.Action);
                setting.SetVeltoActionCode(103);
                setting.SetSettings(EncodeVeltoActionSettings(true, true));
            });
        return old;
    }

    TTempFolder FTemp;
    // Must stay below FTemp, because members are initialised in the order of their declaration and
    // this one needs the folder.
    std::string FStore = FTemp.File("security.dat");
    const TServerServices FServices{ServerParameters()};
};

} // namespace

TEST_F(InitialiseSecuritySettings, ANewDatabaseGetsTheLevelsActionsRightsAndTheSharedAccount)
{
    StoreGlobalPassword(Password);
    Seed();

    std::map<std::string, std::string> descriptions;
    const std::unique_ptr<TAccessLevels> levels = StoredRecords<TAccessLevels>();
    for (const TAccessLevel *level : levels->Records())
        descriptions[level->GetName()] = level->GetDescription();
    EXPECT_EQ(descriptions, (std::map<std::string, std::string>{
                                {"Guest", "Guests are only able to view the alarms."},
                                {"User", "Users have general access to most sections."},
                                {"Admin", "Administrators have access to all screens."}}));
    const std::map<std::string, int> levelKeys = KeysByName<TAccessLevels>();

    const std::unique_ptr<TVeltoActions> actions = StoredRecords<TVeltoActions>();
    // Sorting by key lines the stored actions up with ExpectedActions, which is read by the same
    // index below.
    actions->SetSortFields("VeltoActionID");
    actions->Sort();
    // Has to stop the test on a mismatch: with more actions than rows, the loop below would read
    // past the end of the table.
    ASSERT_EQ(actions->Count(), static_cast<int>(std::size(ExpectedActions)));
    // level key -> action key -> the right's text and code
    std::map<int, std::map<int, std::pair<std::string, int>>> rights;
    const std::unique_ptr<TVeltoActionSettings> settings = StoredRecords<TVeltoActionSettings>();
    // 52 actions with a code times three levels. Together with the check of each expected right
    // below, this total also rules out duplicates and rights for unknown actions, which the nested
    // map alone would hide.
    EXPECT_EQ(settings->Count(), 156);
    for (const TVeltoActionSetting *setting : settings->Records())
        rights[setting->GetAccessLevelID()][setting->GetVeltoActionID()] = {setting->GetSettings(),
                                                                            setting->GetVeltoActionCode()};
    // Only the first flag varies between levels; the second is set in every right, also where the
    // action is not enabled.
    const auto right = [](bool enabled) { return EncodeVeltoActionSettings(enabled, true); };
    for (int i = 0; i < actions->Count(); ++i) {
        const TVeltoAction &action = *actions->GetItem(i);
        const TExpectedAction &expected = ExpectedActions[i];
        SCOPED_TRACE(expected.Name);
        EXPECT_EQ(action.GetName(), expected.Name);
        EXPECT_EQ(action.GetDescription(), expected.Description);
        EXPECT_EQ(action.GetSection(), expected.Section);
        EXPECT_EQ(action.GetActionType(), 2);
        const int key = action.GetVeltoActionID();
        using TRight = std::pair<std::string, int>;
        for (const auto &[level, enabled] : std::map<std::string, bool>{
                 {"Guest", expected.Guest}, {"User", expected.User}, {"Admin", true}}) {
            std::map<int, TRight> &ofLevel = rights[levelKeys.at(level)];
            // An action with code 0 has no right even for Admin. That case is tested with
            // contains, because the index operator would insert an empty right; in the other case,
            // such an inserted right makes a missing one fail the comparison.
            if (expected.Code == 0)
                EXPECT_FALSE(ofLevel.contains(key)) << level;
            else
                EXPECT_EQ(ofLevel[key], TRight(right(enabled), expected.Code)) << level;
        }
    }

    const std::unique_ptr<TCvUsers> users = StoredRecords<TCvUsers>();
    // Stops here on another count, since the next line takes the first user without a check.
    ASSERT_EQ(users->Count(), 1);
    const TCvUser &global = *users->GetItem(0);
    EXPECT_EQ(global.GetUserName(), "GLOBAL");
    EXPECT_EQ(global.GetAccessLevel(), levelKeys.at("Admin"));
    EXPECT_EQ(Loaded<TUserPassword>(global.GetUserPasswordID())->GetPassword(), GetPasswordHash("GLOBAL", Password));
    // What a client sends at login: the challenge combined with the password hash, not the
    // password itself. The wrong password below shows that the acceptance depends on it.
    const auto answer = [](const std::string &password) {
        return GetRandomChallenge(GetPasswordHash("GLOBAL", password), Challenge);
    };
    EXPECT_TRUE(FEngine.Users().AuthenticateUser(global.GetUserID(), answer(Password), Challenge));
    EXPECT_FALSE(FEngine.Users().AuthenticateUser(global.GetUserID(), answer(Password + "x"), Challenge));

    // The next start finds users and the new rights: nothing changes.
    const std::vector<std::string> seeded = Snapshot();
    // Drops the messages of the first start, so that the check for an empty bus covers the second
    // one alone.
    FBus.Clear();
    Seed();
    EXPECT_EQ(Snapshot(), seeded);
    EXPECT_TRUE(FBus.Messages().empty());
}

TEST_F(InitialiseSecuritySettings, ANewDatabaseWithoutThePasswordInTheStoreGetsNothing)
{
    // The same text is expected twice: when there is no store at all, and when the store exists
    // but its password is empty.
    const std::string error = "EInitialiseSecuritySettings: The password of the user GLOBAL (slot 2 of the "
                              "credentials store " +
                              FStore +
                              ") is not set, and a new database needs it: store it with \"VeltoSetup "
                              "store-global-password\"";
    EXPECT_EQ(ErrorOf([&] { Seed(); }), error);
    EXPECT_FALSE(std::filesystem::exists(FStore)) << "looking for the password creates no store";

    StoreGlobalPassword("");
    EXPECT_EQ(ErrorOf([&] { Seed(); }), error);
    // Covers both failed starts: neither left levels, actions or rights behind, although only the
    // shared account needs the password.
    EXPECT_TRUE(Snapshot().empty());
    EXPECT_TRUE(FBus.Messages().empty());
}

TEST_F(InitialiseSecuritySettings, AStartThatFailsHalfWayLeavesTheDatabaseAsItWas)
{
    TLogCapture log;
    {
        SCOPED_TRACE("new database: a level of the name Admin is there already, so GLOBAL finds two");
        StoreGlobalPassword(Password);
        // A level alone does not make the database an old one, because there is no user yet. The
        // seeding therefore adds its own Admin beside this one, and the step that looks for
        // exactly one fails after other records were already written.
        StoreLevel("Admin");
        const std::vector<std::string> before = Snapshot();
        EXPECT_EQ(ErrorOf([&] { Seed(); }), "EInitialiseSecuritySettings: The user GLOBAL cannot be created: there "
                                            "is not exactly one access level named \"Admin\"");
        EXPECT_EQ(Snapshot(), before);
    }
    {
        SCOPED_TRACE("rebuild: the last user cannot be saved while another connection holds its row");
        // The level from the first block is still stored, so the database now holds two named
        // Admin; the map has the key of the newer one.
        const TOldDatabase old = StoreOldDatabase();
        // With users present and the newer rights missing, the next start takes the rebuild path.
        // The move of this user must also be undone when the one after it fails.
        StoreUser("ANN", old.Levels.at("User"));
        const int bob = StoreUser("BOB", old.Levels.at("Guest"));
        const std::vector<std::string> before = Snapshot();
        {
            // Held only for the inner block, so the row is free again before the snapshot is
            // compared.
            TRowLock lock(&TCvUser::StaticClass(), bob);
            // Only the beginning is compared, as Firebird goes on to name the conflicting
            // transaction, whose number differs from run to run.
            EXPECT_THAT(ErrorOf([&] { Seed(); }),
                        testing::StartsWith("EFbError: deadlock\n-update conflicts with concurrent update"));
        }
        EXPECT_EQ(Snapshot(), before);
    }
    EXPECT_TRUE(FBus.Messages().empty());
    // The moves may be logged only once they are final; a line written while the work could still
    // be undone would show up here.
    EXPECT_TRUE(log.Containing("moved from").empty()) << "no move is told that did not happen";
    EXPECT_TRUE(log.Containing("Security settings").empty());
}

TEST_F(InitialiseSecuritySettings, AnOldDatabaseIsRebuiltAndEveryUserMovedOntoANewLevel)
{
    TLogCapture log;
    const TOldDatabase old = StoreOldDatabase();
    // All the users below share this one record, which lets the test check that a move leaves the
    // link to the password as it was.
    const int passwordId = Stored<TUserPassword>([](TUserPassword &p) { p.SetPassword(GetPasswordHash("ANN", "x")); });
    // A user follows the name of the old level, not its key: Admin, User and Guest lead to their
    // new namesakes. A level with another name, as for CARL, or a key without a level, as for
    // DAVE, leads to Guest, so nobody gains rights through the rebuild.
    const struct {
        const char *User;
        int OldLevel;
        const char *NewLevel;
        const char *Told;
    } moves[] = {
        {"ADMIN", old.Levels.at("Admin"), "Admin", "from access level \"Admin\" to \"Admin\""},
        {"ANN", old.Levels.at("User"), "User", "from access level \"User\" to \"User\""},
        {"BOB", old.Levels.at("Guest"), "Guest", "from access level \"Guest\" to \"Guest\""},
        {"CARL", old.Levels.at("Operators"), "Guest", "from access level \"Operators\" to \"Guest\""},
        {"DAVE", 999999, "Guest", "from access level key 999999, which did not exist, to \"Guest\""},
    };
    std::map<std::string, int> userKeys;
    for (const auto &move : moves)
        userKeys[move.User] = StoreUser(move.User, move.OldLevel, passwordId);

    // Only a new database needs the shared account's password.
    Seed();

    EXPECT_EQ(StoredRecords<TAccessLevels>()->Count(), 3);
    EXPECT_EQ(StoredRecords<TVeltoActions>()->Count(), 54);
    // The exact total shows that the four old rights are gone and not merely joined by the new
    // ones.
    EXPECT_EQ(StoredRecords<TVeltoActionSettings>()->Count(), 156);
    const std::map<std::string, int> levelKeys = KeysByName<TAccessLevels>();
    // Compares each of the three new keys with each of the four old ones. Without this, a user or
    // right still holding an old key could pass the checks below by coincidence.
    for (const auto &[name, key] : levelKeys)
        for (const auto &[oldName, oldKey] : old.Levels)
            EXPECT_NE(key, oldKey) << name << " has a new key";
    EXPECT_NE(KeysByName<TVeltoActions>().at("ACTION_DASHBOARD_REFRESH"), old.Action);
    const std::unique_ptr<TVeltoActionSettings> rights = StoredRecords<TVeltoActionSettings>();
    for (const TVeltoActionSetting *setting : rights->Records())
        EXPECT_TRUE(levelKeys.at("Guest") == setting->GetAccessLevelID() ||
                    levelKeys.at("User") == setting->GetAccessLevelID() ||
                    levelKeys.at("Admin") == setting->GetAccessLevelID())
            << "no right of an old level is left";

    // Five users before and after: the rebuild neither drops one nor adds the shared account.
    EXPECT_EQ(StoredRecords<TCvUsers>()->Count(), static_cast<int>(std::size(moves))) << "no GLOBAL on a rebuild";
    for (const auto &move : moves) {
        SCOPED_TRACE(move.User);
        const std::unique_ptr<TCvUser> user = Loaded<TCvUser>(userKeys.at(move.User));
        EXPECT_EQ(user->GetAccessLevel(), levelKeys.at(move.NewLevel));
        EXPECT_EQ(user->GetUserPasswordID(), passwordId);
        EXPECT_EQ(user->GetEMail(), std::string(move.User) + "@example.com");
        // Exactly one line per user, also for those whose level keeps its name, because the key
        // behind the name changed.
        EXPECT_EQ(log.Containing("User " + std::string(move.User) + " moved " + move.Told).size(), 1u);
    }

    // Rebuilt once: the next start changes nothing.
    const std::vector<std::string> rebuilt = Snapshot();
    // The rebuild must leave behind the rights that the check looks for, or each start would
    // replace the levels again and give them new keys.
    Seed();
    EXPECT_EQ(Snapshot(), rebuilt);
}

TEST_F(InitialiseSecuritySettings, ADatabaseWithTheNewRightsIsLeftAsItsClientsEditedIt)
{
    StoreGlobalPassword(Password);
    Seed();
    const std::map<std::string, int> levelKeys = KeysByName<TAccessLevels>();
    {
        // The access is held until the end of this block, so the edits are finished before the
        // next user is stored and the snapshot is taken.
        TKroItemAccessLock access;
        auto guest = access->Get<TAccessLevel>(levelKeys.at("Guest"));
        guest->SetDescription("Visitors");
        access->PutInstance(*guest);
        TVeltoActionSettings settings;
        access->GetInstances(settings);
        TVeltoActionSetting *right = settings.GetItem(0);
        // Flips the flag that is stored instead of setting a fixed value, so the record really
        // changes whichever right comes first.
        right->SetSettings(EncodeVeltoActionSettings(!DecodeVeltoActionSettings(right->GetSettings()).Enabled, true));
        access->PutInstance(*right);
        // Neither a missing standard level nor the missing action below may count as a sign of an
        // old database; a start must not bring them back.
        auto admin = access->Get<TAccessLevel>(levelKeys.at("Admin"));
        access->DestroyInstance(*admin);
        auto action = access->Get<TVeltoAction>(KeysByName<TVeltoActions>().at("ACTION_NOTIFICATIONS_EDIT"));
        access->DestroyInstance(*action);
    }
    // No level has this key. Unlike DAVE in the rebuild, this user is not moved to Guest, because
    // users are moved only when the levels are replaced.
    StoreUser("OPERATOR", 424242);
    // Without the store, the start can succeed only if it does not look for the password once
    // there are users.
    std::filesystem::remove(FStore);
    const std::vector<std::string> edited = Snapshot();

    Seed();
    EXPECT_EQ(Snapshot(), edited);
}

TEST_F(InitialiseSecuritySettings, TheSharedAccountIsSavedOnlyWithItsPasswordRecordAndItsLevel)
{
    // Without a level named Admin, the step stores neither the user nor its
    // password record.
    TGlobalDataCache cache;
    // The step is called directly, outside the whole seeding, so it has to avoid a half-stored
    // account on its own and cannot rely on the seeding to undo it.
    TInitialiseSecuritySettings seeding(FServices, FStore, cache);
    EXPECT_EQ(ErrorOf([&] { seeding.CreateGlobalUser(Password); }),
              "EInitialiseSecuritySettings: The user GLOBAL cannot be created: there is not exactly one access level "
              "named \"Admin\"");
    EXPECT_TRUE(Snapshot().empty());

    const int admin = StoreLevel("Admin");
    // The same object is used again after its failure, which shows that the failed call left
    // nothing in it that stops a second try.
    seeding.CreateGlobalUser(Password);
    const std::unique_ptr<TCvUsers> users = StoredRecords<TCvUsers>();
    ASSERT_EQ(users->Count(), 1);
    EXPECT_EQ(users->GetItem(0)->GetAccessLevel(), admin);
    // Follows the user's link to the password record, so a record that was stored but not linked
    // would fail here too.
    EXPECT_EQ(Loaded<TUserPassword>(users->GetItem(0)->GetUserPasswordID())->GetPassword(),
              GetPasswordHash("GLOBAL", Password));
}
