/*
 * Sends the calls that change users, access levels, rights and passwords from accounts of
 * different levels and compares the database before and after. SetUp prepares one altered or new
 * record for each kind of save, without sending it. The same records are then refused from a
 * Guest, a User and the watchdog account, and accepted from the administrator, which shows that
 * the refusals come from the caller's level and not from the records. Calls with a reply are
 * judged by their error text; calls without one by the log and by the reply to the call that
 * follows.
 */
#include "server/calls/tests/HandlerCallsFixture.h"

#include "KroShare/uKroChallenge.h"
#include "model/users/uAccessLevel.h"
#include "model/users/uCvUser.h"
#include "model/users/uUserPassword.h"
#include "model/users/uVeltoAction.h"
#include "model/users/uVeltoActionSetting.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

// Who may change users, passwords and rights, seen through the user and
// security calls as a client makes them.
class HandlerAuthorization : public HandlerCallsFixture {
protected:
    // What the refused calls would change, as the database holds it.
    struct TStored {
        // Row counts, which reveal an added or deleted record; the texts below reveal a changed
        // one.
        int Users, Passwords, Levels, Settings;
        std::string WorkerAnswer, ActionDescription, SettingText;
        // Compares member by member, so a new field takes part in every before-and-after check
        // without further code.
        bool operator==(const TStored &) const = default;
    };

    // Reads the state afresh on each call. It needs the worker's password record, so it has to run
    // before that user is deleted.
    TStored Stored()
    {
        // The braces fill TStored in the order of its declaration; the four counts share a type,
        // so swapping two of them would go unnoticed by the compiler.
        return {Committed(&TCvUser::StaticClass()),
                Committed(&TUserPassword::StaticClass()),
                Committed(&TAccessLevel::StaticClass()),
                Committed(&TVeltoActionSetting::StaticClass()),
                FEngine.Users().GetUserPassword(FWorker.PasswordID, "{C}"),
                Loaded<TVeltoAction>(FAction->GetVeltoActionID())->GetDescription(),
                Loaded<TVeltoActionSetting>(FSetting->GetVeltoActionSettingID())->GetSettings()};
    }

    void SetUp() override
    {
        // Starts the server and logs in FClient, which the calls below use.
        HandlerCallsFixture::SetUp();
        FClient->Call("RPC_SECURITY_GETVELTOACTIONS", {}, [&](auto &r) { r.GetItems(FActions); });
        // Points to an item of FActions, so that list must stay unchanged while the pointer is in
        // use. The new description exists only in this process until a test saves it.
        FAction = FActions.GetItem(0);
        FAction->BeginUpdate();
        FAction->SetDescription("changed by a caller");
        FAction->EndUpdate();
        FClient->Call(
            "RPC_SECURITY_GETVELTOACTIONSETTINGSFILTERED", [&](auto &w) { w.AddInteger(LevelID("Guest")); },
            [&](auto &r) { r.GetItems(FSettings); });
        FSetting = FSettings.GetItem(0);
        FSetting->BeginUpdate();
        // Appending keeps the existing settings and guarantees a text different from the stored
        // one.
        FSetting->SetSettings(FSetting->GetSettings() + ",Changed=True");
        FSetting->EndUpdate();
        FNewUser->SetUserName("INTRUDER");
        // With this level, a save that got through would give the caller an administrator of its
        // own.
        FNewUser->SetAccessLevel(LevelID("Admin"));
        FNewUser->EndUpdate();
        FNewLevel->SetName("Superusers");
        FNewLevel->EndUpdate();
    }

    // Both users are created while the test object is constructed, which is before SetUp activates
    // the server.
    TTestUser FGuest = AddUser("visitor", "Guest", "V1sit-pw");
    TTestUser FWorker = AddUser("worker", "User", "W0rk-pw");
    TVeltoActions FActions;
    TVeltoAction *FAction = nullptr;
    TVeltoActionSettings FSettings;
    TVeltoActionSetting *FSetting = nullptr;
    std::unique_ptr<TCvUser> FNewUser = TCvUser::Create();
    std::unique_ptr<TAccessLevel> FNewLevel = TAccessLevel::Create();
};

TEST_F(HandlerAuthorization, OthersThanTheAdministratorChangeNoUserLevelOrRightAndNoOtherPassword)
{
    const struct {
        const char *Label;
        std::string Login, Password;
    } callers[] = {
        {"a Guest", "visitor", FGuest.Password},
        {"a User", "worker", FWorker.Password},
        {"the watchdog account", "guardian", LoopbackOptions().WatchdogPassword},
    };
    // A well-formed hash for the worker's name, so that the password call is not turned down for
    // its content.
    const std::string otherHash = GetPasswordHash("WORKER", "St0len-pw");
    // Taken once, before the first caller logs in; a change let through for one caller also shows
    // up in the checks of the next.
    const TStored before = Stored();
    for (const auto &caller : callers) {
        SCOPED_TRACE(caller.Label);
        auto client = LogIn(FServer, caller.Login, caller.Password);
        // The user's own record, for the Guest; one not its own for the others.
        const int foreign = caller.Login == "visitor" ? FWorker.PasswordID : FGuest.PasswordID;
        // Calls that answer with an error. The password calls aim at somebody else's record: the
        // visitor at the worker's, the worker and the watchdog account at the visitor's.
        const struct {
            const char *Call;
            std::function<void()> Send;
        } refused[] = {
            {"RPC_SAVEUSER", [&] { SaveCall(*client, "RPC_SAVEUSER", FNewUser.get()); }},
            {"RPC_DELETEUSER", [&] { client->Call("RPC_DELETEUSER", [&](auto &w) { w.AddInteger(FWorker.UserID); }); }},
            {"RPC_SECURITY_SETACCESSLEVEL", [&] { SaveCall(*client, "RPC_SECURITY_SETACCESSLEVEL", FNewLevel.get()); }},
            {"RPC_SETPASSWORD", [&] { SetPassword(*client, foreign, otherHash); }},
            {"RPC_GETPASSWORD", [&] { PasswordAnswer(*client, foreign, "{C}"); }},
        };
        for (const auto &r : refused) {
            SCOPED_TRACE(r.Call);
            // The text must match exactly, for example "Access denied: RPC_SAVEUSER", so a failure
            // for some other reason does not pass as a refusal.
            EXPECT_EQ(ErrorOf(r.Send), std::string("Access denied: ") + r.Call);
            EXPECT_EQ(Stored(), before);
        }
        // Without reply: nothing stored, nothing sent, the next reply is the
        // next call's own.
        const struct {
            // SaveCall returns false for these, whether they were carried out or not, so its
            // result says nothing and is not looked at.
            const char *Call;
            std::function<void()> Send;
        } oneWay[] = {
            {"RPC_SECURITY_SETVELTOACTION", [&] { SaveCall(*client, "RPC_SECURITY_SETVELTOACTION", FAction); }},
            {"RPC_SECURITY_SETVELTOACTIONSETTING",
             [&] { SaveCall(*client, "RPC_SECURITY_SETVELTOACTIONSETTING", FSetting); }},
            {"RPC_SECURITY_DELETEACCESSLEVEL",
             [&] {
                 client->Call("RPC_SECURITY_DELETEACCESSLEVEL", [&](auto &w) { w.AddInteger(LevelID("Admin")); });
             }},
        };
        for (const auto &o : oneWay) {
            SCOPED_TRACE(o.Call);
            // Leaves only the log lines of this one call, which the count of exactly one below
            // depends on.
            TLogCapture::Clear();
            o.Send();
            // Does two things: it makes sure the server has finished with the call before it, so
            // the state can be compared, and it would take up a stray reply to that call, giving a
            // missing or wrong record.
            const auto user = RecordCall<TCvUser>(*client, "RPC_GETUSER", FWorker.UserID);
            // RecordCall gives null for a record of another class, and the next line uses the
            // pointer.
            ASSERT_TRUE(user);
            EXPECT_EQ(user->GetUserName(), "WORKER");
            EXPECT_EQ(Stored(), before);
            EXPECT_EQ(TLogCapture::Containing(std::string("[") + o.Call + "] refused").size(), 1u);
        }
    }
}

TEST_F(HandlerAuthorization, AUserReadsAndSetsItsOwnPassword)
{
    for (const TTestUser *user : {&FGuest, &FWorker}) {
        SCOPED_TRACE(user->Name);
        auto client = LogIn(FServer, user->Name, user->Password);
        // The password itself is never returned: the server answers with the hash combined with
        // the challenge "{C}", which the test computes for itself from the known hash.
        EXPECT_EQ(PasswordAnswer(*client, user->PasswordID, "{C}"), GetRandomChallenge(user->Hash(), "{C}"));
        const std::string hash = GetPasswordHash(user->Name, "Fresh-pw");
        EXPECT_TRUE(SetPassword(*client, user->PasswordID, hash));
        // Reads through the engine, not the connection, to see what was really stored.
        EXPECT_EQ(FEngine.Users().GetUserPassword(user->PasswordID, "{C}"), GetRandomChallenge(hash, "{C}"));
        // The login below must meet the new password, so the server's work on credentials has to
        // be finished first.
        ASSERT_TRUE(FServer.WaitCredentialsIdle(Limit));
        // Logging in with the plain text shows that the stored hash is one the server accepts, not
        // merely the one that was sent.
        EXPECT_NO_THROW(LogIn(FServer, user->Name, "Fresh-pw"));
    }
}

TEST_F(HandlerAuthorization, TheAdministratorChangesUsersLevelsRightsAndPasswords)
{
    EXPECT_TRUE(SaveCall(*FClient, "RPC_SAVEUSER", FNewUser.get()));
    EXPECT_GT(FEngine.Users().GetUserIDFromName("INTRUDER"), 0);
    EXPECT_TRUE(SaveCall(*FClient, "RPC_SECURITY_SETACCESSLEVEL", FNewLevel.get()));
    EXPECT_GT(LevelID("Superusers"), 0);
    // Neither this save nor the next has a reply. The password call after them does, so both have
    // been handled by the time Stored reads the database.
    SaveCall(*FClient, "RPC_SECURITY_SETVELTOACTION", FAction);
    SaveCall(*FClient, "RPC_SECURITY_SETVELTOACTIONSETTING", FSetting);
    // Has to precede the reset below, because it compares with the hash the worker was created
    // with.
    EXPECT_EQ(PasswordAnswer(*FClient, FWorker.PasswordID, "{C}"), GetRandomChallenge(FWorker.Hash(), "{C}"));
    const std::string hash = GetPasswordHash("WORKER", "Reset-pw");
    EXPECT_TRUE(SetPassword(*FClient, FWorker.PasswordID, hash));

    const TStored after = Stored();
    EXPECT_EQ(after.WorkerAnswer, GetRandomChallenge(hash, "{C}"));
    EXPECT_EQ(after.ActionDescription, "changed by a caller");
    EXPECT_EQ(after.SettingText, FSetting->GetSettings());
    bool deleted = false;
    // Comes last, since the checks above still need the worker's records. A name that no longer
    // exists gives the ID -1.
    FClient->Call(
        "RPC_DELETEUSER", [&](auto &w) { w.AddInteger(FWorker.UserID); }, [&](auto &r) { deleted = r.GetBoolean(); });
    EXPECT_TRUE(deleted);
    EXPECT_EQ(FEngine.Users().GetUserIDFromName("WORKER"), -1);
}

} // namespace
