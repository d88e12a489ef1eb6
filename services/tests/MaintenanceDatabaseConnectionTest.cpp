#include "testing/uMaintenanceDatabase.h"
#include "services/uMaintenanceDatabaseConnection.h"

#include "KroShare/uFbStatement.h"
#include "KroShare/uFbTransaction.h"
#include "KroShare/uKroChallenge.h"
#include "KroShare/uKroStrings.h"
#include "model/jobs/uImportHistory.h"
#include "model/users/uAccessLevel.h"
#include "model/users/uCvUser.h"
#include "model/users/uUserPassword.h"
#include "testing/uFirebirdServer.h"

#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <random>

#include <unistd.h>

using namespace kroshare;
using namespace model;

using namespace services;
using ::testing::UnorderedElementsAre;

namespace {

class MaintenanceConnection : public MaintenanceDatabase {
protected:
    MaintenanceConnection() { FConnection.SetParameters(Params().Database, Params().User, "fbclient", Params().Password); }

    // A statement run as the server's administrator outside the connection.
    void Execute(const std::string &sql) const
    {
        TFbAttachment attachment = TFbAttachment::Attach(Params());
        TFbTransaction transaction(attachment);
        transaction.ExecuteImmediate(sql);
        transaction.Commit();
    }

    static std::unique_ptr<TCvUser> StoredUser(int key)
    {
        TKroItemAccessLock access;
        return access->Get<TCvUser>(key);
    }

    // The keys of the stored users of the name.
    static std::vector<TUserIds> StoredUsers(const std::string &name)
    {
        std::vector<TUserIds> found;
        const std::unique_ptr<TCvUsers> users = StoredRecords<TCvUsers>();
        for (TCvUser *user : users->Records())
            if (SameText(user->GetUserName(), name))
                found.push_back({user->GetUserID(), user->GetUserPasswordID()});
        return found;
    }

    TMaintenanceDatabaseConnection FConnection;
};

} // namespace

namespace services {

void PrintTo(const TCatalogueEntity &entity, std::ostream *out)
{
    *out << entity.Index << " " << entity.Name;
}

void PrintTo(const TSiteEntry &entry, std::ostream *out)
{
    *out << entry.SiteName << " #" << entry.R3300Id;
}

} // namespace services

TEST_F(MaintenanceConnection, LooksUpTablesAndColumnsInTheCatalogue)
{
    EXPECT_TRUE(FConnection.IsDatabaseIntialized());
    EXPECT_EQ(FConnection.GetTableEntity("TCvR3300"), (TCatalogueEntity{29, "C_29"}));
    EXPECT_EQ(FConnection.GetColumnEntity(29, "SiteName"), (TCatalogueEntity{3, "C_29_F3"}));
    EXPECT_EQ(FConnection.GetColumnEntity(29, "R3300ID"), (TCatalogueEntity{0, "PKEY"}));
    EXPECT_EQ(FConnection.GetColumnEntity(28, "Host"), (TCatalogueEntity{8, "C_28_F8"}));
    EXPECT_EQ(FConnection.GetTableEntity("TNoSuchClass"), TCatalogueEntity{});
    EXPECT_EQ(FConnection.GetColumnEntity(29, "NoSuchField"), TCatalogueEntity{});
}

TEST_F(MaintenanceConnection, ADatabaseWithoutCatalogueIsNotInitialized)
{
    const TScratchDatabase empty(TScratchDatabase::TKind::Server);
    TMaintenanceDatabaseConnection connection;
    connection.SetParameters(empty.Params().Database, empty.Params().User, "", empty.Params().Password);
    EXPECT_FALSE(connection.IsDatabaseIntialized());
    EXPECT_THROW(connection.Count("TCvR3300"), EFbError);
}

TEST_F(MaintenanceConnection, ConnectsOnFirstUseAndStaysConnected)
{
    EXPECT_FALSE(FConnection.Connected());
    EXPECT_EQ(FConnection.Count("TCvR3300"), 0);
    EXPECT_TRUE(FConnection.Connected());
    FConnection.Disconnect();
    EXPECT_FALSE(FConnection.Connected());
    FConnection.Connect();
    EXPECT_TRUE(FConnection.Connected());

    TMaintenanceDatabaseConnection refused;
    refused.SetParameters(Params().Database, Params().User, "", "not the password");
    EXPECT_THROW(refused.Connect(), EFbError);
    EXPECT_FALSE(refused.Connected());
}

TEST_F(MaintenanceConnection, CountsAndClearsTheTableOfAClass)
{
    for (int i = 0; i < 3; ++i)
        Stored<TImportHistory>([](TImportHistory &history) { history.SetBaseFileName("import.zip"); });
    StoreMonitor("North");
    EXPECT_EQ(FConnection.Count("TImportHistory"), 3);
    FConnection.ClearTable("TImportHistory");
    EXPECT_EQ(FConnection.Count("TImportHistory"), 0);
    EXPECT_EQ(FConnection.Count("TCvR3300"), 1);
    EXPECT_EQ(Count(&TCvR3300::StaticClass()), 1);

    EXPECT_THROW(FConnection.Count("TNoSuchClass"), EDatabaseError);
    EXPECT_THROW(FConnection.ClearTable("TNoSuchClass"), EDatabaseError);
}

// A catalogue row that holds more than a name never reaches a statement:
// these would empty the monitor table or rename every site.
TEST_F(MaintenanceConnection, RefusesCatalogueNamesOutsideTheCatalogueForms)
{
    const int site = StoreMonitor("North");
    Execute("UPDATE META_ SET ENTITY = 'C_29 WHERE 1 = 1' WHERE CLASSNAME = 'TImportHistory'");
    Execute("UPDATE META_F_ SET ENTITYF = 'C_29_F3 = ''X'', C_29_F12' WHERE CLASSID = 29 AND FNAME = 'ConfigUpdating'");
    for (const auto &operation : {std::function<void()>([&] { FConnection.ClearTable("TImportHistory"); }),
                                  std::function<void()>([&] { FConnection.ClearConfigUpdating(); })}) {
        try {
            operation();
            ADD_FAILURE() << "no error";
        } catch (const EFbError &e) {
            ADD_FAILURE() << "reached the engine: " << e.what();
        } catch (const EDatabaseError &e) {
            EXPECT_THAT(e.what(), ::testing::HasSubstr("not a catalogue"));
        }
    }
    EXPECT_EQ(Count(&TCvR3300::StaticClass()), 1);
    TKroItemAccessLock access;
    EXPECT_EQ(access->Get<TCvR3300>(site)->GetSiteName(), "North");
}

TEST_F(MaintenanceConnection, ClearConfigUpdatingClearsEveryMonitorDeletedOrNot)
{
    const int live = StoreMonitor("North");
    const int deleted = StoreMonitor("South", true);
    for (int key : {live, deleted})
        Change<TCvR3300>(key, [](TCvR3300 &monitor) { monitor.SetConfigUpdating(true); });
    FConnection.ClearConfigUpdating();
    TKroItemAccessLock access;
    EXPECT_FALSE(access->Get<TCvR3300>(live)->GetConfigUpdating());
    EXPECT_FALSE(access->Get<TCvR3300>(deleted)->GetConfigUpdating());
}

TEST_F(MaintenanceConnection, ListSitesAppendsTheMonitorsThatAreNotDeleted)
{
    const int north = StoreMonitor("North");
    StoreMonitor("Gone", true);
    const int south = StoreMonitor("South", false, 1);
    std::vector<TSiteEntry> sites{{"kept", 7}};
    FConnection.ListSites(sites);
    ASSERT_EQ(sites.size(), 3U);
    EXPECT_EQ(sites[0], (TSiteEntry{"kept", 7}));
    EXPECT_THAT(std::vector<TSiteEntry>(sites.begin() + 1, sites.end()),
                UnorderedElementsAre(TSiteEntry{"North", north}, TSiteEntry{"South", south}));
}

TEST_F(MaintenanceConnection, ListConnectionsHoldsTheEnabledR3302MonitorsOnly)
{
    StoreMonitor("Listed", false, 2, true, "10.0.0.1", 502);
    StoreMonitor("Also listed", false, 2, true, "r3302.example", 8443);
    StoreMonitor("Disabled", false, 2, false, "10.0.0.3", 502);
    StoreMonitor("Deleted", true, 2, true, "10.0.0.4", 502);
    StoreMonitor("R3300", false, 1, true, "10.0.0.5", 502);
    std::vector<std::string> connections;
    FConnection.ListConnections(connections);
    EXPECT_THAT(connections, UnorderedElementsAre("10.0.0.1:502", "r3302.example:8443"));
}

// A quote in a name is data: the user is stored, found and removed under
// exactly that name, with the hash of the upper-cased name.
TEST_F(MaintenanceConnection, AUserWithAQuoteInItsNameIsAddedFoundAndRemoved)
{
    // The level's key differs from the password's, so the two cannot swap unseen.
    for (const char *name : {"Guest", "User"})
        Stored<TAccessLevel>([&](TAccessLevel &level) { level.SetName(name); });
    const int admin = Stored<TAccessLevel>([](TAccessLevel &level) { level.SetName("Admin"); });
    EXPECT_EQ(FConnection.GetAccessLevel("Admin"), admin);
    EXPECT_EQ(FConnection.GetAccessLevel("O'Brien' OR ''='"), -1);

    FConnection.AddUser("O'Brien", "pass'word", "Admin");
    EXPECT_TRUE(FConnection.UserExists("O'Brien"));
    EXPECT_FALSE(FConnection.UserExists("O'BRIEN"));
    const TUserIds ids = FConnection.GetUserIds("O'Brien");
    ASSERT_NE(ids.UserId, -1);
    ASSERT_NE(ids.PasswordId, -1);

    const std::unique_ptr<TCvUser> user = StoredUser(ids.UserId);
    EXPECT_TRUE(SameText(user->GetUserName(), "O'Brien"));
    EXPECT_EQ(user->GetAccessLevel(), admin);
    EXPECT_EQ(user->GetUserPasswordID(), ids.PasswordId);
    EXPECT_FALSE(user->GetAutoEmail());
    EXPECT_FALSE(user->GetAutoSMS());
    EXPECT_EQ(user->GetEMail(), "");
    TKroItemAccessLock access;
    EXPECT_EQ(access->Get<TUserPassword>(ids.PasswordId)->GetPassword(), GetPasswordHash("O'BRIEN", "pass'word"));

    FConnection.RemoveUser("O'Brien");
    EXPECT_FALSE(FConnection.UserExists("O'Brien"));
    EXPECT_EQ(FConnection.GetUserIds("O'Brien").UserId, -1);
    EXPECT_FALSE(Exists(&TCvUser::StaticClass(), ids.UserId));
    EXPECT_FALSE(Exists(&TUserPassword::StaticClass(), ids.PasswordId));
}

TEST_F(MaintenanceConnection, AUserOfAMissingAccessLevelIsStoredWithLevelMinusOne)
{
    FConnection.AddUser("Nobody", "secret", "No such level");
    const std::unique_ptr<TCvUser> user = StoredUser(FConnection.GetUserIds("Nobody").UserId);
    EXPECT_EQ(user->GetAccessLevel(), -1);
}

TEST_F(MaintenanceConnection, RemoveUserRemovesEveryUserOfTheNameWithItsPassword)
{
    for (int i = 0; i < 3; ++i)
        FConnection.AddUser("Shared", "password " + std::to_string(i), "User");
    FConnection.AddUser("Other", "password", "User");
    const std::vector<TUserIds> shared = StoredUsers("Shared");
    ASSERT_EQ(shared.size(), 3U);
    const TUserIds other = FConnection.GetUserIds("Other");

    FConnection.RemoveUser("Nobody");
    EXPECT_EQ(Count(&TCvUser::StaticClass()), 4);
    EXPECT_EQ(Count(&TUserPassword::StaticClass()), 4);

    FConnection.RemoveUser("Shared");
    EXPECT_TRUE(StoredUsers("Shared").empty());
    for (const TUserIds &ids : shared)
        EXPECT_FALSE(Exists(&TUserPassword::StaticClass(), ids.PasswordId));
    EXPECT_TRUE(Exists(&TCvUser::StaticClass(), other.UserId));
    EXPECT_TRUE(Exists(&TUserPassword::StaticClass(), other.PasswordId));
}

TEST(DatabaseUserIdentifier, QuotesEveryNameThatIsNotAPlainIdentifier)
{
    const std::pair<std::string, std::string> cases[] = {
        {"VELTO", "VELTO"},
        {"velto_2$x", "velto_2$x"},
        {"2velto", "\"2velto\""},
        {"_velto", "\"_velto\""},
        {"velto user", "\"velto user\""},
        {"velto\"; DROP", "\"velto\"\"; DROP\""},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
        {"", "\"\""},
    };
    for (const auto &[name, identifier] : cases)
        EXPECT_EQ(DatabaseUserIdentifier(name), identifier) << name;
    EXPECT_EQ(SqlStringLiteral("it's ''"), "'it''s '''''");
}

// Users of the engine made by the server's administrator for the test and
// dropped after it; the connection changes their passwords, and they then
// log in with the new one only.
TEST_F(MaintenanceConnection, ChangeDatabasePasswordLetsTheUserLogInWithTheNewPassword)
{
    // Engine users belong to the server, not to the test's database: unique
    // among the tests that run beside this one and after a stopped run.
    const std::string unique = std::to_string(getpid()) + "_" + std::to_string(std::random_device{}() % 1000000);
    struct TCase {
        std::string Name;       // as the login gives it
        std::string Identifier; // as the administrator's statements write it
    };
    const TCase cases[] = {
        {"VELTO_T" + unique, "VELTO_T" + unique},
        {"velto \"t\" " + unique, "\"velto \"\"t\"\" " + unique + "\""},
    };
    const std::string newPassword = "n3w'pa\"ss";
    for (const TCase &user : cases) {
        SCOPED_TRACE(user.Name);
        Execute("CREATE USER " + user.Identifier + " PASSWORD 'old'");
        try {
            FConnection.ChangeDatabasePassword(user.Name, newPassword);
            TFbConnectionParams login = Params();
            login.User = user.Name;
            login.Password = newPassword;
            EXPECT_NO_THROW(TFbAttachment::Attach(login).Detach());
            login.Password = "old";
            EXPECT_THROW(TFbAttachment::Attach(login), EFbError);
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
        Execute("DROP USER " + user.Identifier);
    }
    EXPECT_NO_THROW(TFbAttachment::Attach(Params()).Detach());
}
