/*
 * Puts a running call server between clients and a handler that does what it is asked without
 * looking at rights, so a refusal can only come from the server in front of it. GuardedCalls
 * builds the five guarded requests, each test sends them over a logged-in client, and Stored is
 * read before and after to tell whether anything reached the database. Because one guarded call
 * has no reply, its refusal is read from the captured log, and a following RPC_GETUSER shows that
 * the connection still pairs requests with replies.
 */
#include "server/calls/tests/CallServerFixture.h"

#include "model/users/uAccessLevel.h"
#include "model/users/uCvUser.h"
#include "model/users/uUserPassword.h"
#include "model/users/uVeltoAction.h"

#include <gtest/gtest.h>

#include <functional>

using namespace model;
using namespace server;

namespace {

// The guarded calls under their own names, doing their work on the engine;
// RPC_GETUSER answers a user's name, to show the stream is in step.
class TGuardedHandler : public TCvVeltoServerRPCHandler {
public:
    using TCvVeltoServerRPCHandler::TCvVeltoServerRPCHandler;
    const char *ClassName() const override { return "TGuardedHandler"; }

    static std::string Messages()
    {
        // A name added here needs a branch in Execute as well: without one the chain falls
        // through, nothing is done and no reply is written.
        return CombineRPCMessages({"RPC_SAVEUSER", "RPC_SECURITY_SETACCESSLEVEL", "RPC_SETPASSWORD", "RPC_GETPASSWORD",
                                   "RPC_SECURITY_SETVELTOACTION", "RPC_GETUSER"});
    }

    void Execute() override
    {
        const std::string &name = MessageName();
        const auto reader = NewReader();
        // The saving branches call this after the engine has done its work, so an exception from
        // the engine leaves no reply begun.
        const auto answer = [this](const std::function<void(TCvParamWIndyCompression &)> &fill) {
            const auto writer = NewWriter();
            fill(*writer);
            writer->Commit();
        };
        if (name == "RPC_SAVEUSER") {
            const std::unique_ptr<TItem> user = reader->GetItem();
            // The cast to a reference throws std::bad_cast when the item sent is of another class,
            // before anything is saved.
            GetEngine().Users().SaveUser(dynamic_cast<TCvUser &>(*user));
            answer([](auto &w) { w.AddBoolean(true); });
        } else if (name == "RPC_SECURITY_SETACCESSLEVEL") {
            const std::unique_ptr<TItem> level = reader->GetItem();
            GetEngine().Users().SetAccessLevel(dynamic_cast<TAccessLevel &>(*level));
            answer([](auto &w) { w.AddBoolean(true); });
        } else if (name == "RPC_SETPASSWORD") {
            // Read in a statement of its own: the order in which function arguments are evaluated
            // is not fixed, and the reader hands out the parameters in sequence.
            const int record = reader->GetInteger();
            GetEngine().Users().SaveUserPassword(record, reader->GetParam());
            // Tells the connection manager that stored passwords changed; the own-password test
            // depends on it when it logs in again with the new one.
            ConnectionManager().PasswordsChanged();
            answer([](auto &w) { w.AddBoolean(true); });
        } else if (name == "RPC_GETPASSWORD") {
            const int record = reader->GetInteger();
            const std::string text = reader->GetParam();
            answer([&](auto &w) { w.AddParam(GetEngine().Users().GetUserPassword(record, text)); });
        } else if (name == "RPC_SECURITY_SETVELTOACTION") {
            // The one-way call of the set: it writes no answer, and a client waiting for one would
            // be out of step.
            const std::unique_ptr<TItem> action = reader->GetItem();
            GetEngine().Users().SetVeltoAction(dynamic_cast<TVeltoAction &>(*action));
        } else if (name == "RPC_GETUSER") {
            auto user = TCvUser::Create();
            user->EndUpdate();
            GetEngine().Users().GetUser(reader->GetInteger(), *user);
            answer([&](auto &w) { w.AddParam(user->GetUserName()); });
        }
    }
};

class Authorization : public CallServerFixture {
protected:
    void SetUp() override
    {
        // Registered before the server goes active, so the first connection already finds the
        // handler.
        FServer.AddHandlerClass(HandlerClass<TGuardedHandler>("TGuardedHandler"));
        FServer.SetActive(true);
    }

    // The stored rows that the guarded calls write, and the two password
    // records' values.
    std::vector<std::string> Stored()
    {
        // Six entries whose positions the tests use: 0 to 3 are the row counts of users,
        // passwords, access levels and actions, 4 is the Guest's password value and 5 the other
        // user's.
        std::vector<std::string> rows;
        for (const TItemClass itemClass : {&TCvUser::StaticClass(), &TUserPassword::StaticClass(),
                                           &TAccessLevel::StaticClass(), &TVeltoAction::StaticClass()})
            rows.push_back(std::to_string(Committed(itemClass)));
        // Locals are destroyed in reverse order, so the transaction ends before the database
        // object and the access lock go.
        TKroItemAccessLock access;
        TVeltoServerOODB oodb;
        TOODBTransaction transaction(oodb);
        for (const int record : {FGuest.PasswordID, FOther.PasswordID})
            rows.push_back(oodb.GetPassword(record)->GetPassword());
        return rows;
    }

    // If an earlier call had left an unread reply on the connection, this would pick that up
    // instead of the name.
    std::string NameOf(TCvClientConnection &client, int userId)
    {
        std::string name;
        client.Call(
            "RPC_GETUSER", [&](auto &w) { w.AddInteger(userId); }, [&](auto &r) { name = r.GetParam(); });
        return name;
    }

    // Each guarded call as a client makes it, writing what it writes.
    struct TGuardedCall {
        // Also the text expected in the refusal and in the log line, so it must equal the name
        // that Call sends.
        const char *Name;
        std::function<void(TCvClientConnection &)> Call;
    };
    // The tag keeps what is written apart. With "A" the calls write the user "NEWA", the level
    // "LevelA", the action "ACTION_A" and the hash of "A" as password.
    std::vector<TGuardedCall> GuardedCalls(int passwordRecord, const std::string &tag)
    {
        return {
            {"RPC_SAVEUSER",
             [tag, this](TCvClientConnection &client) {
                 auto user = TCvUser::Create();
                 user->SetUserName("NEW" + tag);
                 user->SetAccessLevel(LevelID("Guest"));
                 user->EndUpdate();
                 client.Call("RPC_SAVEUSER", [&](auto &w) { w.AddItem(user.get()); });
             }},
            {"RPC_SECURITY_SETACCESSLEVEL",
             [tag](TCvClientConnection &client) {
                 auto level = TAccessLevel::Create();
                 level->SetName("Level" + tag);
                 level->EndUpdate();
                 client.Call("RPC_SECURITY_SETACCESSLEVEL", [&](auto &w) { w.AddItem(level.get()); });
             }},
            {"RPC_SETPASSWORD",
             [passwordRecord, tag](TCvClientConnection &client) {
                 client.Call("RPC_SETPASSWORD", [&](auto &w) {
                     w.AddInteger(passwordRecord);
                     w.AddParam(GetPasswordHash("ANY", tag));
                 });
             }},
            {"RPC_GETPASSWORD",
             [passwordRecord](TCvClientConnection &client) {
                 client.Call("RPC_GETPASSWORD", [&](auto &w) {
                     w.AddInteger(passwordRecord);
                     // Any text will do: the answer is not looked at, only whether the call is
                     // refused.
                     w.AddParam("guess");
                 });
             }},
            {"RPC_SECURITY_SETVELTOACTION",
             [tag](TCvClientConnection &client) {
                 auto action = TVeltoAction::Create();
                 action->SetName("ACTION_" + tag);
                 action->EndUpdate();
                 client.Call("RPC_SECURITY_SETVELTOACTION", [&](auto &w) { w.AddItem(action.get()); });
             }},
        };
    }

    TTestUser FAdmin = AddUser("Chief", "Admin", "Ch1ef-pw");
    TTestUser FGuest = AddUser("Visitor", "Guest", "V1sitor");
    TTestUser FOther = AddUser("Worker", "User", "W0rker");
    // Declared after the users, hence constructed once they are stored and destroyed before them.
    TTestCallServer FServer{FServices, LoopbackOptions(), FCache};
};

TEST_F(Authorization, AGuestIsRefusedEveryGuardedCallOnOthersAndNothingIsStored)
{
    for (const bool watchdog : {false, true}) {
        SCOPED_TRACE(watchdog ? "the watchdog account" : "a Guest");
        auto client = watchdog ? LogIn(FServer, "guardian", "W4tch-d0g") : LogIn(FServer, FGuest.Name, FGuest.Password);
        // Taken after the login, so that nothing a login might store counts as a change.
        const std::vector<std::string> before = Stored();
        for (const TGuardedCall &call : GuardedCalls(FOther.PasswordID, watchdog ? "W" : "G")) {
            SCOPED_TRACE(call.Name);
            // Emptied for each call, so that the count of one below belongs to this call alone.
            TLogCapture::Clear();
            // Without a reply the client sees no error even when refused, so the expected text is
            // empty and the log line is the only evidence.
            const bool oneWay = std::string(call.Name) == "RPC_SECURITY_SETVELTOACTION";
            EXPECT_EQ(ErrorOf([&] { call.Call(*client); }), oneWay ? "" : "Access denied: " + std::string(call.Name));
            // Must precede the log check: its reply shows that the server is past the guarded
            // call, which for the one-way call nothing else shows.
            EXPECT_EQ(NameOf(*client, FOther.UserID), FOther.Name);
            EXPECT_EQ(TLogCapture::Containing("[" + std::string(call.Name) + "] refused for ").size(), 1u);
        }
        EXPECT_EQ(Stored(), before);
    }
}

TEST_F(Authorization, AGuestMayReadAndSetItsOwnPassword)
{
    auto client = LogIn(FServer, FGuest.Name, FGuest.Password);
    // The answer is the stored hash combined with the challenge text, so the test computes the
    // same value from the password it knows.
    EXPECT_EQ(PasswordAnswer(*client, FGuest.PasswordID, "{CHALLENGE}"),
              GetRandomChallenge(FGuest.Hash(), "{CHALLENGE}"));
    EXPECT_TRUE(SetPassword(*client, FGuest.PasswordID, GetPasswordHash(FGuest.Name, "N3w-pass")));
    // The handshakes take the new password at once.
    ASSERT_TRUE(FServer.WaitCredentialsIdle(Limit));
    EXPECT_NO_THROW(LogIn(FServer, FGuest.Name, "N3w-pass"));
    // The old password has to fail too, which shows that it was replaced and not kept beside the
    // new one.
    EXPECT_THROW(LogIn(FServer, FGuest.Name, FGuest.Password), ECvNetworkError);
}

TEST_F(Authorization, TheAdministratorPassesEveryGuardedCall)
{
    auto client = LogIn(FServer, FAdmin.Name, FAdmin.Password);
    const std::vector<std::string> before = Stored();
    for (const TGuardedCall &call : GuardedCalls(FOther.PasswordID, "A")) {
        SCOPED_TRACE(call.Name);
        EXPECT_EQ(ErrorOf([&] { call.Call(*client); }), "");
    }
    // The last guarded call is one-way, so this reply is awaited before the rows are read again.
    EXPECT_EQ(NameOf(*client, FOther.UserID), FOther.Name);
    const std::vector<std::string> after = Stored();
    // The password rows grow as well, although RPC_SETPASSWORD writes to an existing record:
    // saving a new user adds a record for it.
    for (std::size_t row : {0, 1, 2, 3})
        EXPECT_GT(std::stoi(after[row]), std::stoi(before[row])) << row;
    EXPECT_EQ(after[5], GetPasswordHash("ANY", "A"));
}

} // namespace
