/*
 * Runs a real server on a scratch database and checks through client calls that the GLOBAL account
 * cannot be deleted, renamed or moved to another level. The suite's set-up starts the server,
 * looks up the level keys and creates a second administrator; the test then logs in as each of the
 * two and tries the forbidden changes. Each attempt must bring its own error text and leave the
 * user and password rows, read directly from the database, as they were. At the end a permitted
 * change must still pass, so a server that refuses everything fails as well.
 */
#include "KroShare/uKroChallenge.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uKroStrings.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "model/users/uAccessLevel.h"
#include "model/users/uCvUser.h"
#include "model/users/uUserPassword.h"
#include "protocol/uCvClientConnection.h"
#include "protocol/uCvProtocolErrors.h"
#include "protocol/uTlsSrpClientTransport.h"
#include "server/calls/uCvHandlerRecords.h"
#include "testing/uScratchDatabase.h"
#include "testing/uServerDaemon.h"
#include "testing/uStoredRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

namespace {

// Bounds the connecting and the reads of each test connection, so a server that does not answer
// fails the test instead of hanging it.
constexpr auto Limit = std::chrono::seconds(30);

// The administrator as the running server guards it: GLOBAL, the account
// that the server's seeding gives a new database, keeps its name, its level
// and its existence, whether GLOBAL itself or another user of level Admin
// asks. The suite's program seeds the database at its start; GLOBAL then
// adds the second administrator through the calls, and this process reads
// the rows through its own database access.
class AdministratorCalls : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The order matters: the daemon is made from the database, and LogIn needs the started
        // daemon's port.
        FDatabase = std::make_unique<TScratchDatabase>(TScratchDatabase::TKind::Server);
        FDaemon = std::make_unique<TServerDaemon>(*FDatabase);
        FDaemon->Start();
        RegisterFrameworkClasses();
        RegisterModelClasses();
        const TFbConnectionParams &params = FDatabase->Params();
        InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, PersistedClasses());

        const auto global = LogIn("GLOBAL", FDaemon->GlobalPassword());
        TAccessLevels levels;
        global->Call("RPC_SECURITY_GETACCESSLEVELS", {}, [&](TCvParamRIndyCompression &r) { r.GetItems(levels); });
        // The levels are found by name because their keys come from the database. A name that is
        // not found leaves its key at 0, which the test's first assertions report.
        for (const TAccessLevel *level : levels.Records()) {
            if (level->GetName() == "Admin")
                FAdminLevel = level->GetAccessLevelID();
            else if (level->GetName() == "Guest")
                FGuestLevel = level->GetAccessLevelID();
        }
        auto deputy = TCvUser::Create();
        deputy->SetUserName("Deputy");
        deputy->SetAccessLevel(FAdminLevel);
        deputy->EndUpdate();
        global->Call(
            "RPC_SAVEUSER", [&](TCvParamWIndyCompression &w) { w.AddItem(deputy.get()); },
            [](TCvParamRIndyCompression &r) { r.GetBoolean(); });
        FGlobalKey = UserKey("GLOBAL");
        // The password is set by the key of the user's password row, which is known only once the
        // user is stored, so the users are read back. If DEPUTY is missing, no password is set and
        // the test stops at its assertion for that user.
        const auto stored = StoredRecords<TCvUsers>();
        for (const TCvUser *user : stored->Records())
            if (user->GetUserName() == "DEPUTY")
                global->Call(
                    "RPC_SETPASSWORD",
                    [&](TCvParamWIndyCompression &w) {
                        w.AddInteger(user->GetUserPasswordID());
                        // Hashed with the upper-case name, as LogIn does; any other spelling here
                        // would give a hash that no login matches.
                        w.AddParam(GetPasswordHash("DEPUTY", DeputyPassword));
                    },
                    [](TCvParamRIndyCompression &r) { r.GetBoolean(); });
    }
    static void TearDownTestSuite()
    {
        // The set-up in reverse: this process gives up its database access and the daemon object
        // goes before the database that both use.
        FinalizeDBAccess();
        FDaemon.reset();
        FDatabase.reset();
    }

    // A connection logged in over TLS-SRP.
    static std::unique_ptr<TCvClientConnection> LogIn(const std::string &name, const std::string &password)
    {
        // The name goes into the hash in upper case but to the server as given, so "deputy" and
        // "DEPUTY" log in with the same hash. That hash serves both the TLS-SRP handshake and the
        // login call.
        const std::string hash = GetPasswordHash(UpperCase(name), password);
        auto transport = std::make_unique<TTlsSrpClientTransport>(TTlsSrpOptions{}, name, hash);
        transport->Connect("127.0.0.1", FDaemon->Port(), Limit);
        auto client = std::make_unique<TCvClientConnection>(std::move(transport));
        // Set before the login, so the wait for its reply is limited too.
        client->SetReadTimeout(Limit);
        client->Login({name, hash, false, false, {}});
        return client;
    }

    // The key of the stored user of the name; 0 when there is none.
    static int UserKey(const std::string &name)
    {
        const auto users = StoredRecords<TCvUsers>();
        // The comparison is exact: the stored name is "DEPUTY", and asking for "Deputy" would give
        // 0.
        for (const TCvUser *user : users->Records())
            if (user->GetUserName() == name)
                return user->GetUserID();
        return 0;
    }

    // Every user and password row as the database holds it, a line each,
    // sorted: the database answers them in no fixed order.
    static std::string Rows()
    {
        std::vector<std::string> lines;
        const auto users = StoredRecords<TCvUsers>();
        // A user line reads like "user 7 NAME level 2 password 5 mail". The test's last checks
        // search for parts of this form, so a change here must be made there too.
        for (const TCvUser *user : users->Records())
            lines.push_back("user " + std::to_string(user->GetUserID()) + " " + user->GetUserName() + " level " +
                            std::to_string(user->GetAccessLevel()) + " password " +
                            std::to_string(user->GetUserPasswordID()) + " " + user->GetEMail() + "\n");
        const auto passwords = StoredRecords<TUserPasswords>();
        for (const TUserPassword *password : passwords->Records())
            lines.push_back("password " + std::to_string(password->GetUserPasswordID()) + " " +
                            password->GetPassword() + "\n");
        std::ranges::sort(lines);
        std::string text;
        for (const std::string &line : lines)
            text += line;
        return text;
    }

    // GLOBAL's record as the client reads it, changed by `change`.
    static std::unique_ptr<TCvUser> GlobalRecord(TCvClientConnection &client,
                                                 const std::function<void(TCvUser &)> &change)
    {
        // Read anew for each use, so a record sent back differs from the stored one only by what
        // `change` did.
        std::unique_ptr<TItem> record;
        client.Call(
            "RPC_GETUSER", [&](TCvParamWIndyCompression &w) { w.AddInteger(FGlobalKey); },
            [&](TCvParamRIndyCompression &r) { record = r.GetItem(); });
        auto user = RecordAs<TCvUser>(std::move(record));
        TItemUpdate bracket(*user);
        change(*user);
        return user;
    }

    // The error text of the call's reply; "answered" when it passed.
    static std::string ErrorOf(const std::function<void()> &call)
    {
        // Only the server's error reply becomes text. Another exception passes through and fails
        // the test, so it cannot be mistaken for a refusal.
        try {
            call();
        } catch (const ERPCServerException &e) {
            return e.what();
        }
        return "answered";
    }

    static constexpr const char *DeputyPassword = "D3puty-Adm1n";
    // Static because GoogleTest makes a new fixture object for each test, while the server and its
    // database serve the whole suite.
    static inline std::unique_ptr<TScratchDatabase> FDatabase;
    static inline std::unique_ptr<TServerDaemon> FDaemon;
    static inline int FAdminLevel = 0, FGuestLevel = 0;
    static inline int FGlobalKey = 0;
};

TEST_F(AdministratorCalls, NeitherGlobalNorAnotherAdministratorDeletesRenamesOrDemotesIt)
{
    // Without these keys the cases below would not address GLOBAL or a real level, and their
    // results would say nothing about the rule.
    ASSERT_GT(FAdminLevel, 0);
    ASSERT_GT(FGuestLevel, 0);
    ASSERT_GT(FGlobalKey, 0);
    ASSERT_GT(UserKey("DEPUTY"), 0) << "the second administrator";
    const struct {
        const char *Label;
        std::string Name, Password;
    } callers[] = {
        {"GLOBAL", "GLOBAL", FDaemon->GlobalPassword()},
        {"another administrator", "deputy", DeputyPassword},
    };
    for (const auto &caller : callers) {
        SCOPED_TRACE(caller.Label);
        const auto client = LogIn(caller.Name, caller.Password);
        const auto save = [&](const std::function<void(TCvUser &)> &change) {
            // The record is fetched here, while the table of cases is built, and sent only when
            // the case runs. It is held by a shared_ptr because std::function needs a callable
            // that can be copied, which a captured unique_ptr would prevent.
            return [&client, record = std::shared_ptr<TCvUser>(GlobalRecord(*client, change))] {
                client->Call(
                    "RPC_SAVEUSER", [&](TCvParamWIndyCompression &w) { w.AddItem(record.get()); },
                    [](TCvParamRIndyCompression &r) { r.GetBoolean(); });
            };
        };
        // Each save case changes a single field, so the error text shows which rule refused it.
        const struct {
            const char *Label;
            std::function<void()> Call;
            std::string Error;
        } cases[] = {
            {"deleted",
             [&] {
                 client->Call(
                     "RPC_DELETEUSER", [](TCvParamWIndyCompression &w) { w.AddInteger(FGlobalKey); },
                     [](TCvParamRIndyCompression &r) { r.GetBoolean(); });
             },
             "Cannot delete GLOBAL user"},
            {"renamed", save([](TCvUser &user) { user.SetUserName("GLOBAL2"); }), "Cannot modify GLOBAL user name."},
            {"moved to Guest", save([](TCvUser &user) { user.SetAccessLevel(FGuestLevel); }),
             "Cannot modify GLOBAL user access level."},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.Label);
            // Taken just before the call: an error reply alone would not show that nothing had
            // been written.
            const std::string before = Rows();
            EXPECT_EQ(ErrorOf(c.Call), c.Error);
            EXPECT_EQ(Rows(), before);
        }
    }
    // GLOBAL still logs in, and a change the administrator may have passes.
    const auto global = LogIn("global", FDaemon->GlobalPassword());
    const auto mail = GlobalRecord(*global, [](TCvUser &user) { user.SetEMail("global@example.org"); });
    bool saved = false;
    global->Call(
        "RPC_SAVEUSER", [&](TCvParamWIndyCompression &w) { w.AddItem(mail.get()); },
        [&](TCvParamRIndyCompression &r) { saved = r.GetBoolean(); });
    EXPECT_TRUE(saved);
    // The word after the level key closes the number: with key 2, "level 2 password" does not
    // match a level 21.
    EXPECT_NE(Rows().find("GLOBAL level " + std::to_string(FAdminLevel) + " password"), std::string::npos);
    // The leading space and the line end enclose the whole mail field, so a longer address would
    // not match.
    EXPECT_NE(Rows().find(" global@example.org\n"), std::string::npos);
}

} // namespace
