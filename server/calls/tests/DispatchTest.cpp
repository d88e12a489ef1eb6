/*
 * Runs calls through a call server on loopback with a scripted handler, and checks what the client
 * receives and what the server logs. SetUp registers the handler, switches the server on and logs
 * one client in; the handler then picks an outcome by call name and often by the first integer of
 * the request. After a provoked failure the tests make an ordinary note call, whose number in the
 * answer shows that requests and replies are still in step. Tests that break the protocol write to
 * the transport directly, on connections of their own, so that the fixture's connection stays
 * usable.
 */
#include "server/calls/tests/CallServerFixture.h"

#include "model/users/uCvUser.h"
#include "model/users/uUserPassword.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

using namespace model;
using namespace server;

namespace {

// Counts the one-way calls that ran to their end. The handler adds to it while the server runs and
// the test reads it, hence the atomic. It outlives a single test, so the fixture's constructor
// resets it.
std::atomic<int> OneWayDone{0};

// Calls of the call table, answered in the shapes the table gives them, with
// the outcomes the tests ask for by the request's first integer.
class TDispatchHandler : public TCvVeltoServerRPCHandler {
public:
    using TCvVeltoServerRPCHandler::TCvVeltoServerRPCHandler;
    const char *ClassName() const override { return "TDispatchHandler"; }

    // The names the server routes to this class. Execute compares against the same spellings; a
    // name listed here without a branch there falls through and does nothing.
    static std::string Messages()
    {
        return CombineRPCMessages({"RPC_GETUSERS", "RPC_SAVEUSER", "RPC_GETNOTE", "RPC_GET_EMAIL_NOTIFICATIONS_ENABLED",
                                   "RPC_SECURITY_DELETEACCESSLEVEL", "RPC_SECURITY_SETVELTOACTIONSETTING",
                                   "RPC_SECURITY_GETACCESSLEVEL", "RPC_GET_FILE_SIZE"});
    }

    // A branch that answers builds a writer and commits it. A branch that throws commits nothing
    // and leaves the error to the server, which is what the failure tests look at.
    void Execute() override
    {
        const std::string &name = MessageName();
        if (name == "RPC_GETUSERS") {
            const auto writer = NewWriter();
            writer->AddParam("every user");
            writer->Commit();
        } else if (name == "RPC_SAVEUSER") {
            // The item read from the request is owned here and lives until the branch ends. The
            // cast is to a reference, so an item of another type throws instead of giving null.
            const std::unique_ptr<TItem> user = NewReader()->GetItem();
            GetEngine().Users().SaveUser(dynamic_cast<TCvUser &>(*user));
            const auto writer = NewWriter();
            writer->AddBoolean(true);
            writer->Commit();
        } else if (name == "RPC_GETNOTE") {
            const auto reader = NewReader();
            const int what = reader->GetInteger();
            if (what == 1)
                throw Exception("broken on purpose");
            // Reads a string behind the integer. With nothing left this is a read past the
            // request; with a second integer there it is a parameter of the wrong type.
            if (what == 2)
                reader->GetParam();
            const auto writer = NewWriter();
            // 3 asks for 4 << 20 = 4194304 characters, the large reply for a client that leaves
            // early. Other values come back in the text, so 7 gives "note 7".
            writer->AddParam(what == 3 ? std::string(4 << 20, 'x') : "note " + std::to_string(what));
            writer->Commit();
        } else if (name == "RPC_GET_EMAIL_NOTIFICATIONS_ENABLED") {
            // Fails before it reads its request.
            throw Exception("settings unreadable");
        } else if (name == "RPC_SECURITY_DELETEACCESSLEVEL") {
            // The throw comes before the increment, so a failed call is not counted.
            if (NewReader()->GetInteger() == 1)
                throw Exception("one-way failure");
            ++OneWayDone;
        } else if (name == "RPC_SECURITY_GETACCESSLEVEL") {
            // A password record that does not exist: the engine refuses.
            GetEngine().Users().SaveUserPassword(NewReader()->GetInteger(), "0123456789abcdef0123456789abcdef");
        } else if (name == "RPC_GET_FILE_SIZE") {
            const auto reader = NewReader();
            // The two reads may run in either order, which does not change the sum.
            const std::size_t size = reader->GetParam().size() + reader->GetParam().size();
            const auto writer = NewWriter();
            writer->AddInteger(static_cast<int>(size));
            writer->Commit();
        }
        // RPC_SECURITY_SETVELTOACTIONSETTING: listed without an operation.
    }
};

class Dispatch : public CallServerFixture {
protected:
    Dispatch() { OneWayDone = 0; }

    void SetUp() override
    {
        // The class is registered before the server is switched on, so no client can connect while
        // its names are still unknown.
        FServer.AddHandlerClass(HandlerClass<TDispatchHandler>("TDispatchHandler"));
        FServer.SetActive(true);
        FClient = LogIn(FServer, FAdmin.Name, FAdmin.Password);
    }

    // Makes one complete call and returns its text. An error reply leaves as an exception, which
    // the failure cases hand to ErrorOf. Use a different number for each call in a test, so that a
    // reply left over from an earlier call cannot pass for the expected one.
    std::string Note(TCvClientConnection &client, int what)
    {
        std::string note;
        client.Call(
            "RPC_GETNOTE", [&](TCvParamWIndyCompression &w) { w.AddInteger(what); },
            [&](TCvParamRIndyCompression &r) { note = r.GetParam(); });
        return note;
    }

    // Whether the server ended the connection: a read finds it closed.
    static bool Closed(TCvTransport &transport)
    {
        // Only ECvConnectionClosed counts as closed: a byte that still arrives gives false and
        // another exception reaches the test. Read any expected reply before asking.
        transport.SetReadTimeout(Limit);
        char byte;
        try {
            transport.Read(&byte, 1);
        } catch (const ECvConnectionClosed &) {
            return true;
        }
        return false;
    }

    // Members are built in this order and destroyed in reverse, so the client goes before the
    // server it is connected to.
    TTestUser FAdmin = AddUser("chief", "Admin", "Ch1ef-pw");
    TTestCallServer FServer{FServices, LoopbackOptions(), FCache};
    std::unique_ptr<TCvClientConnection> FClient;
};

TEST_F(Dispatch, FailuresAreAnsweredAsTheirKindSaysAndTheNextCallIsAnswered)
{
    TCvClientConnection &client = *FClient;
    auto sameName = TCvUser::Create();
    // The admin already has this name, so SaveUser refuses the record.
    sameName->SetUserName(FAdmin.Name);
    sameName->EndUpdate();
    // Error is what the client sees, Logged is the server's line in the form "[call]
    // class:message". An engine refusal reaches the client with its bare message and is logged as
    // kltException; other exceptions get the prefix "Velto error: " and are logged as kltError.
    struct TCase {
        const char *Label;
        std::function<void()> Call;
        std::string Error;
        std::string Logged;
        TKroLogType Level;
    };
    const TCase cases[] = {
        {"engine refusal", [&] { client.Call("RPC_SAVEUSER", [&](auto &w) { w.AddItem(sameName.get()); }); },
         "User name already exists", "[RPC_SAVEUSER] EVeltoServerEngine:User name already exists", kltException},
        {"engine refusal of another call",
         [&] { client.Call("RPC_SECURITY_GETACCESSLEVEL", [](auto &w) { w.AddInteger(987654); }); },
         "User password not found, ID 987654",
         "[RPC_SECURITY_GETACCESSLEVEL] EVeltoServerEngine:User password not found, ID 987654", kltException},
        {"other failure", [&] { Note(client, 1); }, "Velto error: broken on purpose",
         "[RPC_GETNOTE] Exception:broken on purpose", kltError},
        {"wrong parameter type",
         [&] {
             // The 2 makes the handler read a string next, and the 5 puts an integer in its place.
             client.Call("RPC_GETNOTE", [](auto &w) {
                 w.AddInteger(2);
                 w.AddInteger(5);
             });
         },
         "Velto error: Invalid param type to read", "[RPC_GETNOTE] ECvParamError:Invalid param type to read",
         kltError},
        {"read past the request", [&] { Note(client, 2); }, "Velto error: Stream read error",
         "[RPC_GETNOTE] EReadError:Stream read error", kltError},
        {"failure before the request was read",
         [&] { client.Call("RPC_GET_EMAIL_NOTIFICATIONS_ENABLED", [](auto &w) { w.AddBoolean(true); }); },
         "Velto error: settings unreadable", "[RPC_GET_EMAIL_NOTIFICATIONS_ENABLED] Exception:settings unreadable",
         kltError},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Label);
        // Without this, lines of an earlier case could count towards the single line expected
        // below.
        TLogCapture::Clear();
        EXPECT_EQ(ErrorOf(c.Call), c.Error);
        const auto logged = TLogCapture::Containing(c.Logged);
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0].Level, c.Level);
        // Parts of the failed request may be unread, as when the handler throws before reading.
        // They must not be taken for the start of this call.
        EXPECT_EQ(Note(client, 7), "note 7");
    }
}

TEST_F(Dispatch, CallsWithoutReplyNeverGetOneAndTheStreamStaysInStep)
{
    TCvClientConnection &client = *FClient;
    // A failure is logged, nothing is sent: the next call's reply is its own.
    client.Call("RPC_SECURITY_DELETEACCESSLEVEL", [](auto &w) { w.AddInteger(1); });
    EXPECT_EQ(Note(client, 4), "note 4");
    EXPECT_EQ(TLogCapture::Containing("[RPC_SECURITY_DELETEACCESSLEVEL] Exception:one-way failure").size(), 1u);
    client.Call("RPC_SECURITY_DELETEACCESSLEVEL", [](auto &w) { w.AddInteger(0); });
    EXPECT_EQ(Note(client, 5), "note 5");
    // No wait is needed: the reply "note 5" came after the one-way call on the same connection, so
    // that call has finished. Of the two calls only the one with 0 counted.
    EXPECT_EQ(OneWayDone, 1);
    // A listed name without an operation reads nothing itself: its request
    // is taken off the stream all the same.
    client.Call("RPC_SECURITY_SETVELTOACTIONSETTING", [](auto &w) { w.AddParam("RPC_GETUSERS"); });
    std::string users;
    // The request just sent carried a call name as its text. Had it stayed on the stream, the
    // server could have run it as a call and the replies below would be off by one.
    client.Call("RPC_GETUSERS", {}, [&](auto &r) { users = r.GetParam(); });
    EXPECT_EQ(users, "every user");
    EXPECT_EQ(Note(client, 6), "note 6");
}

TEST_F(Dispatch, NamesNoClassAnswersAsRegisteredGetTheInvalidProcedureReplyAndTheConnectionEnds)
{
    // Names must match exactly: other letter case is as unknown as a name that does not exist, and
    // so is an empty one.
    for (const std::string name : {"RPC_NO_SUCH_CALL", "rpc_getusers", "Rpc_GetNote", ""}) {
        SCOPED_TRACE(name);
        TLogCapture::Clear();
        auto client = LogIn(FServer, FAdmin.Name, FAdmin.Password);
        TCvTransport &transport = client->Transport();
        TIndyCompression packets(transport);
        PutDataP(transport, name);
        try {
            // What a client would send after it, as a request: never read as
            // a call (the server may have closed the connection already).
            PutDataP(transport, "RPC_GETUSERS");
        } catch (const ECvNetworkError &) {
        }
        transport.SetReadTimeout(Limit);
        try {
            // The reader throws when the reply is an error, so the next line is reached only if
            // the server answered normally.
            TCvParamRIndyCompression reply(packets);
            ADD_FAILURE() << "answered as a call";
        } catch (const ERPCServerException &e) {
            EXPECT_EQ(std::string(e.what()), "Velto Invalid Procedure error: " + name);
        }
        EXPECT_TRUE(Closed(transport));
        // For the empty name this text matches the line of any invalid name, so the count of one
        // depends on the Clear at the start of each round.
        EXPECT_EQ(TLogCapture::Containing("Invalid procedure Name:" + name).size(), 1u);
    }
    // The connection made in SetUp is still served.
    EXPECT_EQ(Note(*FClient, 8), "note 8");
}

TEST_F(Dispatch, CallNamesAreCappedAtOneKibibyte)
{
    for (const std::size_t length : {1024u, 1025u}) {
        SCOPED_TRACE(length);
        auto client = LogIn(FServer, FAdmin.Name, FAdmin.Password);
        TCvTransport &transport = client->Transport();
        TIndyCompression packets(transport);
        const std::string name(length, 'N');
        try {
            PutDataP(transport, name);
        } catch (const ECvNetworkError &) {
            // Closed after the length field.
        }
        transport.SetReadTimeout(Limit);
        // 1024 characters are still read as a name and refused with a reply. At 1025 the
        // connection ends without one: Closed would return false if a byte of a reply had come.
        if (length == 1024) {
            EXPECT_EQ(ErrorOf([&] { TCvParamRIndyCompression reply(packets); }),
                      "Velto Invalid Procedure error: " + name);
        }
        EXPECT_TRUE(Closed(transport));
    }
}

TEST_F(Dispatch, RequestPacketsAreCappedByTheSetting)
{
    // Flag, two string parameters of 9 + length bytes each, the count.
    constexpr std::size_t Overhead = 1 + 9 + 9 + 8;
    // With 27 bytes of overhead, a name of 69973 characters fills the cap exactly and one of 69974
    // makes a packet of 70001 bytes, one too many.
    constexpr std::size_t Cap = 70000;
    // The cap is passed in at construction, so this test runs a second server over the same
    // services and cache.
    FServer.SetActive(false);
    TCallServerOptions options = LoopbackOptions();
    options.MaxPacket = Cap;
    TTestCallServer server(FServices, options, FCache);
    server.AddHandlerClass(HandlerClass<TDispatchHandler>("TDispatchHandler"));
    server.SetActive(true);
    for (const std::size_t packet : {Cap, Cap + 1}) {
        SCOPED_TRACE(packet);
        auto client = LogIn(server, FAdmin.Name, FAdmin.Password);
        const std::string name(packet - Overhead, 'n');
        // No length is negative, so -1 still there after the call means that no reply was read.
        int size = -1;
        try {
            client->Call(
                "RPC_GET_FILE_SIZE",
                [&](TCvParamWIndyCompression &w) {
                    w.AddParam("");
                    w.AddParam(name);
                },
                [&](TCvParamRIndyCompression &r) { size = r.GetInteger(); });
        } catch (const ECvNetworkError &) {
        }
        if (packet == Cap) {
            EXPECT_EQ(size, static_cast<int>(name.size()));
        } else {
            EXPECT_EQ(size, -1);
            EXPECT_TRUE(Closed(client->Transport()));
        }
    }
}

TEST_F(Dispatch, AClientThatGoesBeforeItsReplyLeavesTheServerServingOthers)
{
    // Replies of several MiB to a peer that closed: the writes fail with no
    // SIGPIPE, the connection ends, the others go on.
    for (int i = 0; i < 3; ++i) {
        auto client = LogIn(FServer, FAdmin.Name, FAdmin.Password);
        // Name and request are sent by hand because Call would also wait for the reply, which must
        // stay unread here.
        PutDataP(client->Transport(), "RPC_GETNOTE");
        TIndyCompression packets(client->Transport());
        TCvParamWIndyCompression request(packets, true);
        request.AddInteger(3);
        request.Commit();
        client->Abort();
    }
    // The server notices the closed peers in its own time, hence the wait. The one connection left
    // is the fixture's.
    EXPECT_TRUE(FServer.WaitForConnectionCount(1, Limit));
    EXPECT_EQ(Note(*FClient, 9), "note 9");
}

TEST_F(Dispatch, EachCallIsLoggedAtDebugLevelWithItsTime)
{
    Note(*FClient, 11);
    const auto lines = TLogCapture::Containing("RPC: RPC_GETNOTE ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Level, kltDebug);
    EXPECT_TRUE(lines[0].Message.ends_with("ms"));
}

TEST_F(Dispatch, EveryCallCommitsOnItsOwnWhileTheConnectionLasts)
{
    auto user = TCvUser::Create();
    user->SetUserName("NEWCOMER");
    user->SetAccessLevel(LevelID("Guest"));
    user->EndUpdate();
    // Both counts are taken again while the client is still logged in, so a commit put off until
    // the connection ends would show as no change. Saving a new user also stores a password
    // record.
    const int users = Committed(&TCvUser::StaticClass());
    const int passwords = Committed(&TUserPassword::StaticClass());
    FClient->Call("RPC_SAVEUSER", [&](auto &w) { w.AddItem(user.get()); });
    EXPECT_EQ(Committed(&TCvUser::StaticClass()), users + 1);
    EXPECT_EQ(Committed(&TUserPassword::StaticClass()), passwords + 1);
}

TEST_F(Dispatch, SwitchingTheServerOffEndsEveryConnection)
{
    auto notification = LogIn(FServer, FAdmin.Name, FAdmin.Password, true);
    // Both connections must be counted before the switch, or the test could pass without the
    // second one ever being served.
    ASSERT_TRUE(FServer.WaitForConnectionCount(2, Limit));
    FServer.SetActive(false);
    // Checked without a wait: SetActive(false) has to return with the connections already gone.
    EXPECT_EQ(FServer.ConnectionCount(), 0u);
    EXPECT_TRUE(Closed(FClient->Transport()));
    EXPECT_TRUE(Closed(notification->Transport()));
    // And on again.
    FServer.SetActive(true);
    EXPECT_EQ(Note(*LogIn(FServer, FAdmin.Name, FAdmin.Password), 12), "note 12");
}

} // namespace
