/*
 * Puts users, passwords, access levels and rights into the database and drives the engine's
 * Users() calls over them. Each test judges a call by its error text, by the records left in the
 * database and by the messages on the bus. The fixture's Store helpers write records directly, so
 * a test can set up states the engine itself refuses, such as two users of one name. FBus keeps
 * messages until it is cleared and the tests compare its whole list, so a test of several stages
 * clears the bus in between.
 */
#include "server/engine/tests/EngineOperations.h"

#include "KroShare/uKroChallenge.h"
#include "model/users/uAccessLevel.h"
#include "model/users/uCvUser.h"
#include "model/users/uUserPassword.h"
#include "model/users/uVeltoAction.h"
#include "model/users/uVeltoActionSetting.h"

#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

// One fixed challenge for the whole file: an answer matches only if the engine is given the same
// challenge it was made with.
const std::string Challenge = "{6F9619FF-8B86-4011-B42D-00C04FC964FF}";

// Records stored through these helpers pass none of the engine's checks and leave no message on
// the bus, so what a test finds there comes from its engine calls.
class EngineUsers : public EngineOperations {
protected:
    // Returns the new user's key. A passwordId of 0 means a user without a password record, which
    // DeleteUser accepts.
    int StoreUser(const std::string &name, int accessLevel = 1, int passwordId = 0)
    {
        return Stored<TCvUser>([&](TCvUser &user) {
            user.SetUserName(name);
            user.SetAccessLevel(accessLevel);
            user.SetUserPasswordID(passwordId);
        });
    }

    // Stores the text as it is, even one that is no hash ("x" below), where SaveUserPassword would
    // refuse it.
    int StorePassword(const std::string &hash)
    {
        return Stored<TUserPassword>([&](TUserPassword &password) { password.SetPassword(hash); });
    }

    // Names are not checked for duplicates here, which is how two levels called "Guest" can exist.
    int StoreLevel(const std::string &name)
    {
        return Stored<TAccessLevel>([&](TAccessLevel &level) { level.SetName(name); });
    }

    // A stored user as the engine hands it out.
    std::unique_ptr<TCvUser> CachedUser(int key)
    {
        // GetUser fills the record it is given and leaves it alone for an unknown key, so such a
        // key yields a blank user here, not a null pointer.
        auto user = TCvUser::Create();
        user->EndUpdate();
        FEngine.Users().GetUser(key, *user);
        return user;
    }

    // What a client sends to log in: the hash of name and password, hashed again with the
    // challenge. The engine can work out the same value from the stored hash alone. Name and
    // password must be spelled as they were when the stored hash was made.
    static std::string Answer(const std::string &user, const std::string &password)
    {
        return GetRandomChallenge(GetPasswordHash(user, password), Challenge);
    }
};

} // namespace

// ---- users ----

TEST_F(EngineUsers, DuplicateNamesAreRefusedOnlyForNewAndChangedUsers)
{
    const int ann = StoreUser("ANN");
    const int twin = StoreUser("ANN");
    const int bob = StoreUser("BOB");

    // Unchanged and stored: accepted although another user has the name.
    auto unchanged = Loaded<TCvUser>(twin);
    // The accepted save below proves something only if the record really counts as unchanged,
    // hence the check of its state first.
    ASSERT_EQ(unchanged->State(), isPersistent);
    EXPECT_EQ(ErrorOf([&] { FEngine.Users().SaveUser(*unchanged); }), "no error");

    auto renamed = CachedUser(bob);
    // Names are compared without regard to case: "ann" collides with the stored "ANN", and "Bob"
    // below with "BOB".
    renamed->SetUserName("ann");
    EXPECT_EQ(ErrorOf([&] { FEngine.Users().SaveUser(*renamed); }), "EVeltoServerEngine: User name already exists");
    auto newcomer = TCvUser::Create();
    newcomer->SetUserName("Bob");
    newcomer->EndUpdate();
    EXPECT_EQ(ErrorOf([&] { FEngine.Users().SaveUser(*newcomer); }), "EVeltoServerEngine: User name already exists");
    // A client's record says itself whether it changed: one that claims to
    // be unchanged is checked all the same unless it has the stored name of
    // its key.
    auto claimed = CachedUser(bob);
    claimed->SetUserName("ANN");
    // Forced after the name is set, so that the record arrives claiming to be unchanged while its
    // name, ANN, differs from the BOB stored under its key.
    claimed->ForceState(isPersistent);
    EXPECT_EQ(ErrorOf([&] { FEngine.Users().SaveUser(*claimed); }), "EVeltoServerEngine: User name already exists");
    auto unknown = CachedUser(bob);
    // No user is stored under this key, so there is no stored name that could bear out the claim
    // and the duplicate check applies.
    unknown->SetUserID(bob + 100);
    unknown->SetUserName("ANN");
    unknown->ForceState(isPersistent);
    EXPECT_EQ(ErrorOf([&] { FEngine.Users().SaveUser(*unknown); }), "EVeltoServerEngine: User name already exists");
    // Still ann, twin and bob: the newcomer was not stored.
    EXPECT_EQ(Committed(&TCvUser::StaticClass()), 3);
    EXPECT_EQ(Loaded<TCvUser>(bob)->GetUserName(), "BOB");

    auto ownName = CachedUser(bob);
    // The only user with this name is the one being saved, so a change of case together with
    // another field is no duplicate.
    ownName->SetUserName("bob");
    ownName->SetEMail("bob@example.com");
    EXPECT_EQ(ErrorOf([&] { FEngine.Users().SaveUser(*ownName); }), "no error");
    EXPECT_EQ(Loaded<TCvUser>(bob)->GetEMail(), "bob@example.com");

    EXPECT_EQ(FEngine.Users().GetUserIDFromName("bob"), bob);
    EXPECT_EQ(FEngine.Users().GetUserIDFromName("Ann"), ann) << "the first of the name";
    EXPECT_EQ(FEngine.Users().GetUserIDFromName("CARL"), -1);
    // The two accepted saves, the unchanged twin's included; the four refused ones announced
    // nothing.
    EXPECT_EQ(FBus.Messages(), (std::vector<std::string>{"MLEVENT_USERUPDATE:" + std::to_string(twin),
                                                         "MLEVENT_USERUPDATE:" + std::to_string(bob)}));
}

// The administrator is the account the security seeding creates, GLOBAL;
// "ADMIN" is a user like any other.
TEST_F(EngineUsers, TheAdministratorKeepsItsNameItsLevelAndItsExistence)
{
    {
        // The name exactly: no other user is the administrator.
        const int former = StoreUser("ADMIN", 7);
        // One letter short of GLOBAL, and below one character longer, so that a comparison by
        // prefix in either direction would show up.
        const int shorter = StoreUser("GLOBA", 7);
        const int longer = StoreUser("GLOBAL2", 7);
        // A separate engine with its own cache: FEngine is first asked for the administrator
        // further down, when GLOBAL is already stored.
        TGlobalDataCache before;
        TVeltoServerEngine engine(before, FServices);
        EXPECT_EQ(engine.Users().GetAdminUser(), nullptr);
        for (const int key : {former, shorter, longer}) {
            SCOPED_TRACE(key);
            auto moved = Loaded<TCvUser>(key);
            moved->SetAccessLevel(1);
            EXPECT_EQ(ErrorOf([&] { engine.Users().SaveUser(*moved); }), "no error");
        }
        auto renamed = Loaded<TCvUser>(former);
        renamed->SetUserName("ROOT");
        EXPECT_EQ(ErrorOf([&] { engine.Users().SaveUser(*renamed); }), "no error");
        for (const int key : {former, shorter, longer})
            EXPECT_EQ(ErrorOf([&] { engine.Users().DeleteUser(*Loaded<TCvUser>(key)); }), "no error");
        // Without this, messages from the saves and deletes above would spoil the empty bus
        // expected after the refused calls.
        FBus.Clear();
    }
    // The administrator gets a password record so that the refused deletion can be seen to leave
    // that in place as well.
    const int admin = StoreUser("GLOBAL", 7, StorePassword(GetPasswordHash("GLOBAL", "x")));
    const int other = StoreUser("OTHER");
    ASSERT_NE(FEngine.Users().GetAdminUser(), nullptr);
    EXPECT_EQ(FEngine.Users().GetAdminUser()->GetUserID(), admin);

    // Two copies with one change each, so that each error can come only from its own rule.
    auto renamed = CachedUser(admin);
    renamed->SetUserName("GLOBAL2");
    auto moved = CachedUser(admin);
    moved->SetAccessLevel(1);
    EXPECT_EQ(ErrorOf([&] { FEngine.Users().SaveUser(*renamed); }),
              "EVeltoServerEngine: Cannot modify GLOBAL user name.");
    EXPECT_EQ(ErrorOf([&] { FEngine.Users().SaveUser(*moved); }),
              "EVeltoServerEngine: Cannot modify GLOBAL user access level.");
    EXPECT_EQ(ErrorOf([&] { FEngine.Users().DeleteUser(*CachedUser(admin)); }),
              "EVeltoServerEngine: Cannot delete GLOBAL user");
    auto stored = Loaded<TCvUser>(admin);
    EXPECT_EQ(stored->GetUserName(), "GLOBAL");
    EXPECT_EQ(stored->GetAccessLevel(), 7);
    EXPECT_EQ(Committed(&TUserPassword::StaticClass()), 1);
    EXPECT_TRUE(FBus.Messages().empty());

    // Only the name, the level and the existence are fixed; other fields of the administrator can
    // be saved.
    auto mail = CachedUser(admin);
    mail->SetEMail("admin@example.com");
    EXPECT_EQ(ErrorOf([&] { FEngine.Users().SaveUser(*mail); }), "no error");
    EXPECT_EQ(Loaded<TCvUser>(admin)->GetEMail(), "admin@example.com");
    // Another user may not take the name either.
    auto impostor = CachedUser(other);
    impostor->SetUserName("GLOBAL");
    EXPECT_EQ(ErrorOf([&] { FEngine.Users().SaveUser(*impostor); }), "EVeltoServerEngine: User name already exists");
    EXPECT_EQ(Loaded<TCvUser>(other)->GetUserName(), "OTHER");
}

TEST_F(EngineUsers, ANewUserLogsInOnlyOnceItsPasswordIsSet)
{
    auto user = TCvUser::Create();
    user->SetUserName("ann");
    user->SetAccessLevel(1);
    user->EndUpdate();
    // Saving a new user also creates its password record. Both keys are written back into the
    // caller's record, so they can be read only after this call.
    FEngine.Users().SaveUser(*user);
    const int key = user->GetUserID();
    const int passwordId = user->GetUserPasswordID();
    ASSERT_NE(passwordId, 0);
    EXPECT_EQ(Loaded<TCvUser>(key)->GetUserPasswordID(), passwordId);
    EXPECT_EQ(FBus.Messages(), (std::vector<std::string>{"MLEVENT_USERUPDATE:" + std::to_string(key)}));

    // Neither the user's name nor an empty hash lets it in.
    EXPECT_FALSE(FEngine.Users().AuthenticateUser(key, Answer("ANN", "ANN"), Challenge));
    EXPECT_FALSE(FEngine.Users().AuthenticateUser(key, GetRandomChallenge("", Challenge), Challenge));
    // Here the answer is the engine's own reply for this password record and challenge. Even that
    // is refused while no password is set; once one is, the same call returns the valid answer, as
    // checked below.
    EXPECT_FALSE(
        FEngine.Users().AuthenticateUser(key, FEngine.Users().GetUserPassword(passwordId, Challenge), Challenge));

    // The caller passes the finished hash, never the password itself.
    FEngine.Users().SaveUserPassword(passwordId, GetPasswordHash("ANN", "secret"));
    EXPECT_TRUE(FEngine.Users().AuthenticateUser(key, Answer("ANN", "secret"), Challenge));
    EXPECT_EQ(FEngine.Users().GetUserPassword(passwordId, Challenge), Answer("ANN", "secret"));
    std::string upper = Answer("ANN", "secret");
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_FALSE(FEngine.Users().AuthenticateUser(key, upper, Challenge)) << "the answer is compared exactly";
    EXPECT_FALSE(FEngine.Users().AuthenticateUser(key, Answer("ANN", "Secret"), Challenge));
}

TEST_F(EngineUsers, OnlyAHashIsStoredAsAPassword)
{
    const std::string hash = GetPasswordHash("ANN", "secret");
    const int passwordId = StorePassword(hash);
    std::string upper = hash;
    // Two capitals are written in outright, because the hash might begin with digits, which have
    // no upper case.
    upper[0] = 'A';
    upper[1] = 'F';
    // In order: empty, plain text, one character short, one too long, capital letters, and the
    // right length but ending in a letter that is no hexadecimal digit.
    const std::string refused[] = {"", "secret", hash.substr(1), hash + "0", upper, hash.substr(1) + "g"};
    for (const std::string &text : refused)
        EXPECT_EQ(ErrorOf([&] { FEngine.Users().SaveUserPassword(passwordId, text); }),
                  "EVeltoServerEngine: Invalid password hash")
            << text;
    EXPECT_EQ(Loaded<TUserPassword>(passwordId)->GetPassword(), hash);

    const std::string other = GetPasswordHash("ANN", "other");
    EXPECT_EQ(ErrorOf([&] { FEngine.Users().SaveUserPassword(passwordId, other); }), "no error");
    EXPECT_EQ(Loaded<TUserPassword>(passwordId)->GetPassword(), other);
}

TEST_F(EngineUsers, AMissingPasswordRecordIsNamed)
{
    // A record is stored only to obtain a real key; 100 above it there is none.
    const int missing = StorePassword("x") + 100;
    const std::string expected = "EVeltoServerEngine: User password not found, ID " + std::to_string(missing);
    EXPECT_EQ(ErrorOf([&] { FEngine.Users().SaveUserPassword(missing, GetPasswordHash("ANN", "x")); }), expected);
    EXPECT_EQ(ErrorOf([&] { FEngine.Users().GetUserPassword(missing, Challenge); }), expected);
    // The user itself exists but points at the missing record, so the error names that record's
    // ID. For the unknown user below there is no ID to name, and 0 is reported.
    const int ann = StoreUser("ANN", 1, missing);
    EXPECT_EQ(ErrorOf([&] { FEngine.Users().AuthenticateUser(ann, Answer("ANN", "x"), Challenge); }), expected);
    EXPECT_EQ(ErrorOf([&] { FEngine.Users().AuthenticateUser(ann + 100, Answer("ANN", "x"), Challenge); }),
              "EVeltoServerEngine: User password not found, ID 0")
        << "an unknown user has no password record";
}

TEST_F(EngineUsers, DeletingAUserTakesItsPasswordRecordAndLeavesTheCache)
{
    const int password = StorePassword(GetPasswordHash("ANN", "x"));
    const int ann = StoreUser("ANN", 1, password);
    const int bob = StoreUser("BOB");
    FEngine.Users().DeleteUser(*CachedUser(ann));
    EXPECT_EQ(Committed(&TUserPassword::StaticClass()), 0);
    EXPECT_EQ(Committed(&TCvUser::StaticClass()), 1);
    TCvUsers users;
    // A second engine over the same FCache: had the deletion not reached the cache, ann would
    // still be listed here.
    TVeltoServerEngine(FCache, FServices).Users().GetUsers(users);
    EXPECT_EQ(KeysOf(users), (std::vector<int>{bob}));
    FEngine.Users().DeleteUser(*CachedUser(bob)); // without a password record
    // One message per deleted user; the removal of ann's password record is not announced
    // separately.
    EXPECT_EQ(FBus.Messages(), (std::vector<std::string>{"MLEVENT_USERDELETE:" + std::to_string(ann),
                                                         "MLEVENT_USERDELETE:" + std::to_string(bob)}));

    // An unknown key leaves the caller's record as it was.
    auto untouched = TCvUser::Create();
    untouched->SetUserName("KEPT");
    untouched->EndUpdate();
    // ann was deleted above, so her key now serves as the unknown one.
    FEngine.Users().GetUser(ann, *untouched);
    EXPECT_EQ(untouched->GetUserName(), "KEPT");
}

// ---- access levels and rights ----

TEST_F(EngineUsers, AccessLevelNamesMustBeGivenAndUnique)
{
    const int admin = StoreLevel("Admin");
    StoreLevel("Guest");
    StoreLevel("Guest");
    auto level = TAccessLevel::Create();
    level->EndUpdate();
    // An unusable name is reported by an exception, not by a false result.
    EXPECT_EQ(ErrorOf([&] { FEngine.Users().VerifyAccessLevel(*level); }),
              "EVeltoServerEngine: You can not create an Access level with no name.");
    // Differs from the stored "Admin" only in case, which is enough to be refused; the error
    // quotes the name in capitals.
    level->SetName("admin");
    EXPECT_EQ(ErrorOf([&] { FEngine.Users().SetAccessLevel(*level); }),
              "EVeltoServerEngine: Access level \"ADMIN\" already exists.");
    EXPECT_EQ(Committed(&TAccessLevel::StaticClass()), 3);

    auto own = TAccessLevel::Create();
    own->EndUpdate();
    // Loaded under its own key, so the level found with this name is the record itself and not a
    // rival.
    FEngine.Users().GetAccessLevel(admin, *own);
    own->SetName("ADMIN");
    EXPECT_TRUE(FEngine.Users().VerifyAccessLevel(*own)) << "its own name";
    EXPECT_EQ(FEngine.Users().GetAccessLevelIdByName("Admin"), admin);
    // Unlike GetUserIDFromName, which returns the first of several users, this lookup gives -1
    // when the name is ambiguous.
    EXPECT_EQ(FEngine.Users().GetAccessLevelIdByName("Guest"), -1) << "two levels of the name";
    EXPECT_TRUE(FBus.Messages().empty());
}

TEST_F(EngineUsers, ANewLevelGetsOneVisibleDisabledRightPerActionAnnouncedBeforeTheLevel)
{
    TVeltoActions actions;
    for (const std::string name : {"ACTION_DASHBOARD_REPORT", "ACTION_COMMS_RESET", "ACTION_UNKNOWN"}) {
        TVeltoAction *action = actions.Add();
        action->SetName(name);
        action->EndUpdate();
    }
    // Must come before the level is saved: a new level gets its rights from the actions stored by
    // then, here three. The loop below also finds these actions by their keys.
    FEngine.Users().SetVeltoActions(actions);
    auto level = TAccessLevel::Create();
    level->SetName("Operators");
    level->EndUpdate();
    {
        // Messages are held back until the transaction commits at the end of this block, so the
        // bus is checked once inside it and again after it.
        TOODBTransaction transaction(FEngine.OODB());
        FEngine.Users().SetAccessLevel(*level);
        EXPECT_TRUE(FBus.Messages().empty()) << "announced after the commit";
    }
    const int key = level->GetAccessLevelID();
    EXPECT_TRUE(FEngine.Users().SettingsAlreadyExist(key));

    TVeltoActionSettings rights;
    // With a key, only that level's rights are returned; the call without one further down returns
    // those of all levels.
    FEngine.Users().GetVeltoActionSettings(rights, key);
    ASSERT_EQ(rights.Count(), 3);
    std::vector<std::string> expected;
    for (int i = 0; i < rights.Count(); ++i) {
        const TVeltoActionSetting &right = *rights.GetItem(i);
        const TVeltoAction *action = static_cast<TVeltoAction *>(actions.GetItemByPrimaryKey(right.GetVeltoActionID()));
        SCOPED_TRACE(i);
        // Has to stop the test on failure, since the action is dereferenced just below.
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(right.GetAccessLevelID(), key);
        EXPECT_EQ(right.GetSettings(), "Visible=True,Enabled=False");
        EXPECT_EQ(right.GetVeltoActionCode(), EncodeVeltoActionCode(*action));
        expected.push_back("MLEVENT_VELTOACTIONSETTINGUPDATE:" + std::to_string(right.GetVeltoActionSettingID()));
    }
    // The level comes last: the three rights are expected first, in the order the engine lists
    // them.
    expected.push_back("MLEVENT_ACCESSLVLSUPDATE:" + std::to_string(key));
    EXPECT_EQ(FBus.Messages(), expected);

    // Saved again, it has rights already: none added, none announced.
    FBus.Clear();
    level->SetDescription("Shift operators");
    FEngine.Users().SetAccessLevel(*level);
    TVeltoActionSettings all;
    FEngine.Users().GetVeltoActionSettings(all);
    EXPECT_EQ(all.Count(), 3);
    EXPECT_EQ(FBus.Messages(), (std::vector<std::string>{"MLEVENT_ACCESSLVLSUPDATE:" + std::to_string(key)}));

    FBus.Clear();
    TAccessLevels levels;
    FEngine.Users().GetAccessLevels(levels);
    // Saving a whole list sends a single message with no key after the colon, where saving one
    // level names its key.
    FEngine.Users().SetAccessLevels(levels);
    FEngine.Users().DeleteAccessLevel(key);
    EXPECT_EQ(FBus.Messages(), (std::vector<std::string>{"MLEVENT_ACCESSLVLSUPDATE:",
                                                         "MLEVENT_ACCESSLVLSDELETE:" + std::to_string(key)}));
    EXPECT_EQ(Committed(&TAccessLevel::StaticClass()), 0);
    EXPECT_EQ(Committed(&TVeltoActionSetting::StaticClass()), 3) << "the engine leaves a deleted level's rights";
}

// What the call server's rights in memory follow: every right saved or
// deleted is announced with its key, after the commit, and a save the
// database refuses is not.
TEST_F(EngineUsers, SavedAndDeletedRightsAreAnnouncedAfterTheCommit)
{
    // Stored directly, so the level starts without rights and the two added below are its only
    // ones.
    const int level = StoreLevel("Operators");
    TVeltoActionSettings settings;
    for (const int code : {ACTION_COMMS_RESET, ACTION_COMMS_RESET_SITE}) {
        TVeltoActionSetting *setting = settings.Add();
        setting->SetAccessLevelID(level);
        setting->SetVeltoActionCode(code);
        setting->SetSettings(EncodeVeltoActionSettings(true, true));
        setting->EndUpdate();
    }
    {
        TOODBTransaction transaction(FEngine.OODB());
        FEngine.Users().SetVeltoActionSettings(settings);
        EXPECT_TRUE(FBus.Messages().empty()) << "announced after the commit";
    }
    // The keys are read after the save, which assigns them.
    const std::string first = std::to_string(settings.GetItem(0)->GetVeltoActionSettingID());
    const std::string second = std::to_string(settings.GetItem(1)->GetVeltoActionSettingID());
    EXPECT_EQ(FBus.Messages(), (std::vector<std::string>{"MLEVENT_VELTOACTIONSETTINGUPDATE:" + first,
                                                         "MLEVENT_VELTOACTIONSETTINGUPDATE:" + second}));

    FBus.Clear();
    TVeltoActionSetting &one = *settings.GetItem(0);
    // A stored right is changed between BeginUpdate and EndUpdate, and only then handed to the
    // engine.
    one.BeginUpdate();
    one.SetSettings(EncodeVeltoActionSettings(false, true));
    one.EndUpdate();
    FEngine.Users().SetVeltoActionSetting(one);
    FEngine.Users().DeleteVeltoActionSetting(*settings.GetItem(1));
    EXPECT_EQ(FBus.Messages(), (std::vector<std::string>{"MLEVENT_VELTOACTIONSETTINGUPDATE:" + first,
                                                         "MLEVENT_VELTOACTIONSETTINGDELETE:" + second}));

    FBus.Clear();
    try {
        TOODBTransaction transaction(FEngine.OODB());
        FEngine.Users().SetVeltoActionSetting(one);
        // The exception leaves the block before the transaction can commit, so the save is rolled
        // back and its pending message dropped with it.
        throw std::runtime_error("rolled back");
    } catch (const std::runtime_error &) {
    }
    EXPECT_TRUE(FBus.Messages().empty());
}
