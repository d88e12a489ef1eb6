/*
 * Logs real clients in to a running server and checks what the connection does on refusal, server
 * restart, shutdown from another thread, bad arguments and nested calls. Each test makes its calls
 * and then tells the client's path from what was logged: "FAILED RPC:" marks a call that broke on
 * its connection, "[RPC]---Reconnect" one that found itself disconnected and connected first. A
 * version call after each disturbance proves that the connection answers again. The log capture
 * and the list of lost connections are set up before the logins they observe, and their counts add
 * up within a test unless cleared.
 */
#include "KroShare/uKroClock.h"
#include "KroShare/uKroStrings.h"
#include "client/testkit/CallSideLogin.h"
#include "model/measurements/uMBImpedance.h"
#include "model/sites/uConnectionInfo.h"
#include "protocol/tests/LostConnections.h"
#include "protocol/tests/TransportTestSupport.h"
#include "protocol/uCvProtocolErrors.h"
#include "protocol/uCvServerModule.h"
#include "server/calls/tests/R3300HandlerFixture.h"
#include "testing/uLogCapture.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

// The text is set by the reply reader, so it stays empty if no reply is read; an exception from
// the call passes through to the test.
std::string ServerVersion(ICvRemoteProcClient &client)
{
    std::string version;
    client.Call("RPC_SERVERVERSION", {}, [&](TCvParamRIndyCompression &r) { version = r.GetParam(); });
    return version;
}

std::size_t LoggedCount(std::string_view text)
{
    return Logged(text, kltDebug).size();
}

// Adds no settings, so these tests run on the fixture's default server, which lets any domain in;
// the domain tests need a suite of their own.
class CallConnection : public R3300HandlerCalls {};

TEST_F(CallConnection, LogsInAsTheUserTypedAndEveryFailedLoginIsReportedAsALostConnection)
{
    TLostConnections lost;
    // A user typed in lower case, with a domain the server does not check.
    TCvRemoteProcOptions options = CallSideOptions(World(), World().Admin());
    options.UserName = LowerCase(World().Admin().Name);
    options.DomainName = "PLANT";
    options.DomainGroups = {"Operators"};
    const TCvRemoteProcClientPtr client = TCvRemoteProcClientIndy::Create(options);
    EXPECT_EQ(client->GetUser(), UpperCase(World().Admin().Name));
    EXPECT_FALSE(ServerVersion(*client).empty());
    // The clone is a separate object for the same user and must answer by itself, not merely share
    // the pointer.
    const TCvRemoteProcClientPtr clone = client->GetClone();
    EXPECT_NE(clone, client);
    EXPECT_EQ(clone->GetUser(), client->GetUser());
    EXPECT_FALSE(ServerVersion(*clone).empty());
    EXPECT_TRUE(lost.Data().empty());

    const struct {
        const char *name;
        std::string password;
        bool secure;
        // Null means the kind of failure is left open: such a row may end in a network error of
        // any class or in another exception.
        const char *className;
    } failures[] = {
        // Refused by the handshake: no text of the server's.
        {"wrong password", "not-the-password", true, "ECvHandshakeRefused"},
        // The server speaks TLS only.
        {"unencrypted", World().Admin().Password, false, nullptr},
    };
    for (const auto &f : failures) {
        // Reports pile up over the rows, so each row is measured against the count before it.
        const std::size_t before = lost.Data().size();
        TCvRemoteProcOptions failing = CallSideOptions(World(), World().Admin());
        failing.Password = f.password;
        failing.Secure = f.secure;
        try {
            TCvRemoteProcClientIndy::Create(failing);
            ADD_FAILURE() << f.name << ": logged in";
        } catch (const ECvNetworkError &e) {
            if (f.className) {
                EXPECT_STREQ(e.ClassName(), f.className) << f.name;
            }
        } catch (const std::exception &e) {
            // An exception outside the network errors is accepted only for a row that names no
            // class; after a wrong password it is a failure.
            EXPECT_EQ(f.className, nullptr) << f.name << ": " << e.what();
        }
        // One new report for each failure, all with empty text: the first row goes from 0 to {""},
        // the second from 1 to {"", ""}.
        EXPECT_EQ(lost.Data(), std::vector<std::string>(before + 1, "")) << f.name;
    }
}

class CallConnectionDomain : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite()
    {
        // This function hides the fixture's own, so the server is started only through this
        // qualified call, here with the domain check switched on.
        R3300HandlerCalls::SetUpTestSuite({{"SERVER", "DOMAIN_ENABLED", "1"},
                                           {"SERVER", "DOMAIN_NAME", "PLANT"},
                                           {"SERVER", "DOMAIN_SECURITY_GROUP", "Operators"}},
                                          {});
    }
};

TEST_F(CallConnectionDomain, TheDomainCheckIsAnsweredFromTheDomainAndGroupsIgnoringCase)
{
    // The first two rows each break one condition alone: "plant" matches but "Staff" does not,
    // then "Operators" matches but "OFFICE" does not. The last row shows that one matching group
    // among several is enough.
    const struct {
        const char *name;
        const char *domain;
        std::vector<std::string> groups;
        bool loggedIn;
    } cases[] = {
        {"domain in another case, group missing", "plant", {"Staff"}, false},
        {"another domain", "OFFICE", {"Operators"}, false},
        {"no domain", "", {}, false},
        {"both match, ignoring case", "Plant", {"Staff", "OPERATORS"}, true},
    };
    for (const auto &c : cases) {
        // Made anew for each row, so a refusal must leave exactly one report whatever the rows
        // before it did.
        TLostConnections lost;
        TCvRemoteProcOptions options = CallSideOptions(World(), World().User());
        options.DomainName = c.domain;
        options.DomainGroups = c.groups;
        try {
            // The temporary client lives to the end of this statement, long enough for the version
            // call. A refused login throws before that and skips the check below.
            EXPECT_FALSE(ServerVersion(*TCvRemoteProcClientIndy::Create(options)).empty()) << c.name;
            EXPECT_TRUE(c.loggedIn) << c.name << ": logged in";
        } catch (const ECvLoginRefused &e) {
            EXPECT_FALSE(c.loggedIn) << c.name << ": " << e.what();
            EXPECT_EQ(e.Message(), "The account is not part of the domain security group") << c.name;
            EXPECT_EQ(lost.Data(), std::vector<std::string>{""}) << c.name;
        }
    }
}

TEST_F(CallConnection, ACallAfterARestartLogsInAgainAndOneToAStoppedServerNamesTheFailure)
{
    TLogCapture capture;
    TLostConnections lost;
    // Both log in while the server runs. One is used during the outage and loses its connection
    // there; the other stays idle and notices only after the restart.
    const TCvRemoteProcClientPtr live = LogInCallSide(World(), World().Admin());
    const TCvRemoteProcClientPtr other = LogInCallSide(World(), World().Admin());
    const int port = World().Daemon().Port();
    World().Daemon().Stop();

    try {
        LogInCallSide(World(), World().Admin());
        ADD_FAILURE() << "logged in to a stopped server";
    } catch (const ECvNetworkError &e) {
        // Compares the exact class name, because the handler would also take a derived class such
        // as the handshake refusal.
        EXPECT_STREQ(e.ClassName(), "ECvNetworkError");
    }
    // Unlike the fresh login above, a call on an existing client wraps the network error in a
    // connect failure that quotes the original class and text.
    try {
        ServerVersion(*other);
        ADD_FAILURE() << "answered by a stopped server";
    } catch (const ERPCConnectFailure &e) {
        EXPECT_THAT(e.Message(), StartsWith("Original Error:ECvNetworkError Cannot connect to 127.0.0.1:"));
    }
    EXPECT_EQ(LoggedCount("FAILED RPC:RPC_SERVERVERSION"), 1u);
    // One report comes from the refused new login, the other from the failed attempt to log in
    // again for the call.
    EXPECT_EQ(lost.Data(), (std::vector<std::string>{"", ""}));
    EXPECT_FALSE(other->GetConnected());

    World().Daemon().Start();
    ASSERT_EQ(World().Daemon().Port(), port) << "another program took the server's port meanwhile";
    // Drops the failure logged during the outage, so the counts below start from zero.
    TLogCapture::Clear();
    // The connection still stands, its server has gone: the call is sent
    // again on a new login.
    EXPECT_FALSE(ServerVersion(*live).empty());
    EXPECT_EQ(LoggedCount("FAILED RPC:RPC_SERVERVERSION"), 1u);
    EXPECT_EQ(LoggedCount("[RPC]---Reconnect"), 0u);
    // The failed reconnect left none: the next call connects first.
    EXPECT_FALSE(ServerVersion(*other).empty());
    EXPECT_EQ(LoggedCount("[RPC]---Reconnect"), 1u);
    // Still the one failure of the idle client: the other knew it was disconnected and never tried
    // its old connection.
    EXPECT_EQ(LoggedCount("FAILED RPC:"), 1u);
    EXPECT_EQ(lost.Data().size(), 2u);
}

TEST_F(CallConnection, ADisconnectFromAnotherThreadWakesACallWaitingForItsReply)
{
    TLogCapture capture;
    const TCvRemoteProcClientPtr client = LogInCallSide(World(), World().Admin());
    // Read here, before the thread starts, because the calling thread is the one that must be seen
    // asleep.
    std::atomic<pid_t> caller{::gettid()};
    // Both conditions are needed: the call is marked as running before it blocks, and a disconnect
    // that early would not test the waking.
    std::thread other([&] {
        // Once the call waits for the server, which answers it after 10 s.
        EXPECT_TRUE(WaitFor([&] { return client->InCall() && Sleeping(caller); }));
        client->SetConnected(false);
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(client->Call(
                     "RPC_SETLOGGINGFLAG",
                     [](TCvParamWIndyCompression &w) {
                         w.AddParam("RPC_TIMEOUT");
                         w.AddBoolean(true);
                     },
                     [](TCvParamRIndyCompression &r) { r.GetBoolean(); }),
                 ECvNetworkError);
    // Joined before the checks, since the thread uses the client and the thread id by reference.
    other.join();
    // Eight seconds lies below the server's ten, so a call that merely sat out the delay fails
    // here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 8s);
    // Only shut down from there: the object stays, the next call finds it
    // closed and logs in again.
    EXPECT_TRUE(client->GetConnected());
    EXPECT_FALSE(client->InCall());
    EXPECT_FALSE(ServerVersion(*client).empty());
    // As the client still counted as connected, the call was tried on the closed connection,
    // failed once and was sent again, without the reconnect line.
    EXPECT_EQ(LoggedCount("FAILED RPC:RPC_SERVERVERSION"), 1u);
    EXPECT_EQ(LoggedCount("[RPC]---Reconnect"), 0u);
}

TEST_F(CallConnection, VariantCallsWriteEachArgumentByItsTypeAndReadTheReplyAsAsked)
{
    TLogCapture capture;
    RegisterModelClasses();
    const TCvRemoteProcClientPtr client = LogInCallSide(World(), World().Admin());
    const int north = World().R3300();
    using TType = TVariant::TType;

    // The last argument decides how the reply is read and so the type of the variant returned.
    const TVariant timeouts = client->RemoteFunc("RPC_SITECONNSTATS_TIMEOUTCOUNT", {north}, TType::Integer);
    EXPECT_EQ(timeouts.Type(), TType::Integer);
    EXPECT_EQ(client->RemoteFunc("RPC_GETMBIDLEVOLTAGELIMIT", {north, 1}, TType::Double).Type(), TType::Double);
    const TVariant now = client->RemoteFunc("RPC_GET_SERVERDATETIME", {false, false}, TType::DateTime);
    ASSERT_EQ(now.Type(), TType::DateTime);
    EXPECT_LT(std::abs(now.AsDateTime() - Now()), 1.0);
    EXPECT_EQ(client->RemoteFunc("RPC_SETLOGGINGFLAG", {"LOG_SOCKET", false}, TType::Boolean), TVariant(true));
    EXPECT_EQ(client->RemoteFunc("RPC_TEST_LOCAL_MESSAGE", {"Hello"}, TType::String), TVariant("Hello"));
    // Beyond 32 bits an integer travels as its text.
    EXPECT_EQ(client->RemoteFunc("RPC_TEST_LOCAL_MESSAGE", {std::int64_t{5000000000}}, TType::String),
              TVariant("5000000000"));
    // The pointer keeps ownership; the call gets only the raw address, so the object must outlive
    // it.
    std::unique_ptr<TConnectionInfo> link = TCvServerModule(client).GetConnectionInfo(World().R3300Link());
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(client->RemoteFunc("RPC_SAVECONNECTIONINFO", {link.get()}, TType::Boolean), TVariant(true));
    TMBImpedances impedances;
    client->RemoteProc("RPC_GETMBIMPEDANCESLIMITSUGESTION", {north, 1, 1, &impedances});
    EXPECT_EQ(client->RemoteFuncArray("RPC_TEST_LOCAL_MESSAGE", {"one"}), std::vector<std::string>{"one"});
    client->RemoteProc("RPC_SITECONNSTATS_RESETSITE", {north});
    client->RPCWithParams("RPC_TEST_LOCAL_MESSAGE", {"two"});
    // Each reply was read whole: the stream is still in step.
    EXPECT_FALSE(ServerVersion(*client).empty());
    EXPECT_EQ(LoggedCount("FAILED RPC:"), 0u);
    EXPECT_EQ(LoggedCount("[RPC]---Reconnect"), 0u);
    // Four calls carried this name: "Hello", the large number, "one" and "two". The bound is a
    // minimum, so further lines for a call do no harm.
    EXPECT_GE(LoggedCount("RPC:RPC_TEST_LOCAL_MESSAGE"), 4u);

    // An error reply raises the server's text and leaves the connection usable.
    try {
        // The same call succeeded above with false as its first argument; true makes the server
        // raise its error.
        client->Call(
            "RPC_GET_SERVERDATETIME",
            [](TCvParamWIndyCompression &w) {
                w.AddBoolean(true);
                w.AddBoolean(false);
            },
            [](TCvParamRIndyCompression &r) { r.GetDateTime(); });
        ADD_FAILURE() << "no error reply";
    } catch (const ERPCServerException &e) {
        EXPECT_EQ(e.Message(), "Velto error: Intentional exception raised from RPC call.");
    }
    EXPECT_TRUE(client->GetConnected());
    EXPECT_FALSE(ServerVersion(*client).empty());
    EXPECT_EQ(LoggedCount("[RPC]---Reconnect"), 0u);

    // An argument of no known type disconnects; the next call connects again.
    TObject neither;
    // The second list fails only at its second argument, after a valid one, so a partly built
    // request must be dropped as well.
    const std::vector<TVariant> unsupported[] = {{TVariant()}, {"first", TVariant(&neither)}};
    std::size_t reconnects = 0;
    for (const auto &args : unsupported) {
        try {
            client->RemoteFunc("RPC_TEST_LOCAL_MESSAGE", args, TType::String);
            ADD_FAILURE() << "sent";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), "Unsupported variant type");
        }
        EXPECT_FALSE(client->GetConnected());
        EXPECT_EQ(client->RemoteFunc("RPC_TEST_LOCAL_MESSAGE", {"again"}, TType::String), TVariant("again"));
        // The log is not cleared between rows, so the expected total grows: 1 after the first
        // list, 2 after the second.
        EXPECT_EQ(LoggedCount("[RPC]---Reconnect"), ++reconnects);
    }
}

TEST_F(CallConnection, ACallStartedInsideAnotherCallsReplyIsRefusedWithoutWriting)
{
    TLogCapture capture;
    const TCvRemoteProcClientPtr client = LogInCallSide(World(), World().Admin());
    std::string refusal, version;
    client->Call("RPC_SERVERVERSION", {}, [&](TCvParamRIndyCompression &r) {
        EXPECT_TRUE(client->InCall());
        try {
            // The refusal is caught inside the reader; if it escaped, the outer reply would not be
            // read to its end.
            client->Call("RPC_TEST_LOCAL_MESSAGE", [](TCvParamWIndyCompression &w) { w.AddParam("inner"); });
            ADD_FAILURE() << "the inner call ran";
        } catch (const ECvCallInProgress &e) {
            refusal = e.Message();
        }
        EXPECT_THROW(client->RemoteFunc("RPC_TEST_LOCAL_MESSAGE", {"inner"}, TVariant::TType::String),
                     ECvCallInProgress);
        // Read after both refusals on purpose: the outer reply must still be intact at this point.
        version = r.GetParam();
    });
    EXPECT_THAT(refusal, HasSubstr("RPC_TEST_LOCAL_MESSAGE"));
    EXPECT_THAT(refusal, HasSubstr("RPC_SERVERVERSION"));
    EXPECT_FALSE(version.empty());
    EXPECT_FALSE(client->InCall());
    // Nothing of the refused calls reached the server: the next call is
    // answered on the same login, the variant call left it connected.
    EXPECT_TRUE(client->GetConnected());
    EXPECT_EQ(ServerVersion(*client), version);
    EXPECT_EQ(LoggedCount("FAILED RPC:"), 0u);
    EXPECT_EQ(LoggedCount("[RPC]---Reconnect"), 0u);
}

} // namespace
