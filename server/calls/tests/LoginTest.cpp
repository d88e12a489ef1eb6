#include "server/calls/tests/CallServerFixture.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroItemAccessPool.h"
#include "model/users/uUserPassword.h"
#include "protocol/uCvMemoryTransport.h"
#include "server/engine/uVeltoServerOODB.h"
#include "testing/uFakeClock.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

namespace {

// One connection in memory that the call server serves on a thread of its
// own, as if the handshake had authenticated `srpUser`; the test speaks on
// the other end.
class TMemoryConnection {
public:
    TMemoryConnection(TCVRemoteProcManager &server, const std::string &srpUser)
    {
        auto [serverEnd, clientEnd] = TCvMemoryTransport::CreatePair();
        FServerEnd = std::move(serverEnd);
        FClientEnd = std::move(clientEnd);
        FClientEnd->SetReadTimeout(std::chrono::seconds(10));
        FThread = std::thread([this, &server, srpUser] { server.ServeConnection(*FServerEnd, srpUser); });
    }
    ~TMemoryConnection()
    {
        FClientEnd->Close();
        FThread.join();
    }

    TCvTransport &Client() { return *FClientEnd; }
    void Send(std::string_view text) { PutDataP(*FClientEnd, text); }
    std::string Receive() { return GetDataP(*FClientEnd, CvMaxLoginText); }
    // Whether the server ended the connection without sending anything more.
    bool EndedSilently()
    {
        try {
            char byte;
            FClientEnd->Read(&byte, 1);
        } catch (const ECvConnectionClosed &) {
            return true;
        }
        return false;
    }

private:
    std::unique_ptr<TCvMemoryTransport> FServerEnd;
    std::unique_ptr<TCvMemoryTransport> FClientEnd;
    std::thread FThread;
};

class Login : public CallServerFixture {
protected:
    void SetUp() override { FServer.SetActive(true); }

    // Runs the login exchange in memory as the client does; the refusal text,
    // or "logged in".
    std::string LogInInMemory(const std::string &srpUser, const TCvLoginOptions &options)
    {
        auto [serverEnd, clientEnd] = TCvMemoryTransport::CreatePair();
        TCvTransport &server = *serverEnd;
        std::thread serving([&] { FServer.ServeConnection(server, srpUser); });
        TCvClientConnection client(std::move(clientEnd));
        client.SetReadTimeout(Limit);
        std::string outcome = "logged in";
        try {
            client.Login(options);
        } catch (const ECvLoginRefused &e) {
            outcome = e.what();
        } catch (const ECvNetworkError &e) {
            outcome = std::string("ended: ") + e.what();
        }
        client.Abort();
        serving.join();
        return outcome;
    }

    TCvLoginOptions Options(const std::string &name, const std::string &password, bool legacy = false)
    {
        return {name, GetPasswordHash(UpperCase(name), password), false, legacy, {}};
    }

    TTestUser FUser = AddUser("Operator", "User", "0per-at0r");
    TCvVeltoBORemoteProcManager FServer{FServices, LoopbackOptions(), FCache};
};

TEST_F(Login, AStoredUserLogsInOverTlsSrpWithTheNameInLowerCase)
{
    for (const bool legacy : {false, true})
        for (const bool notification : {false, true}) {
            SCOPED_TRACE(std::to_string(legacy) + std::to_string(notification));
            auto client = LogIn(FServer, "operator", FUser.Password, notification, legacy);
            EXPECT_TRUE(FServer.WaitForConnectionCount(1, Limit));
            client->Abort();
            client.reset();
            EXPECT_TRUE(FServer.WaitForConnectionCount(0, Limit));
        }
}

TEST_F(Login, HandshakesOfUnknownUsersAndWrongPasswordsFail)
{
    EXPECT_THROW(Tls(FServer, "nobody", GetPasswordHash("NOBODY", "x")), ECvNetworkError);
    EXPECT_THROW(Tls(FServer, "operator", GetPasswordHash("OPERATOR", "wrong")), ECvNetworkError);
    EXPECT_NO_THROW(Tls(FServer, "operator", FUser.Hash()));
}

TEST_F(Login, RefusalsOfTheLoginExchangeSendTheirTextAndEndTheConnection)
{
    struct TCase {
        const char *Label;
        std::string SrpUser;
        TCvLoginOptions Options;
        std::string Outcome;
    };
    const std::string longName(1024, 'L');
    const TCase cases[] = {
        {"unknown user", "STRANGER", Options("stranger", "x", true), "Username does not exist."},
        {"unknown user, domain form", "STRANGER", Options("stranger", "x"), "Username does not exist."},
        {"wrong password", "OPERATOR", Options("operator", "wrong", true), ""},
        {"wrong password, domain form", "OPERATOR", Options("operator", "wrong"), ""},
        {"another account than the handshake's", "GLOBAL", Options("operator", FUser.Password), ""},
        {"another account, legacy form", "GLOBAL", Options("operator", FUser.Password, true), ""},
        {"watchdog with a wrong password", "GUARDIAN", Options("guardian", "wrong"), "Username does not exist."},
        {"login name of 1024 bytes", longName, Options(longName, "x"), "Username does not exist."},
        {"login name of 1025 bytes", longName + "L", Options(longName + "L", "x"),
         "ended: Connection closed gracefully."},
        {"the user", "OPERATOR", Options("operator", FUser.Password), "logged in"},
        {"the user, legacy form", "OPERATOR", Options("Operator", FUser.Password, true), "logged in"},
        {"the watchdog", "GUARDIAN", Options("Guardian", "W4tch-d0g"), "logged in"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(LogInInMemory(c.SrpUser, c.Options), c.Outcome);
        EXPECT_TRUE(FServer.WaitForConnectionCount(0, Limit));
    }
}

TEST_F(Login, AUserWithoutAPasswordRecordIsEndedWithoutAWord)
{
    auto user = TCvUser::Create();
    user->SetUserName("LOST");
    user->SetAccessLevel(LevelID("User"));
    user->SetUserPasswordID(424242);
    user->EndUpdate();
    FEngine.Users().SaveUserWithoutChecks(*user);
    EXPECT_EQ(LogInInMemory("LOST", Options("lost", "x")), "ended: Connection closed gracefully.");
}

TEST_F(Login, AFirstTextThatIsNoLoginEndsTheConnectionUnanswered)
{
    for (const std::string &text : std::vector<std::string>{"#VERIFY:OTHER", "#verify", "", std::string(1025, 'V')}) {
        SCOPED_TRACE(text.substr(0, 20));
        TLogCapture::Clear();
        {
            TMemoryConnection connection(FServer, "OPERATOR");
            try {
                connection.Send(text);
            } catch (const ECvNetworkError &) {
                // Ended after the length field.
            }
            EXPECT_TRUE(connection.EndedSilently());
        }
        if (text.size() <= CvMaxLoginText) {
            const auto lines = TLogCapture::Containing("Unverified connection memory.");
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].Level, kltNormal);
        }
    }
}

// A client that speaks the exchange itself: only the whole answer to the
// challenge passes, for a stored user and for the watchdog account alike;
// a part of it, or more, is a wrong password.
TEST_F(Login, OnlyTheWholeAnswerToTheChallengePasses)
{
    const struct {
        const char *Account;
        std::string Hash;
        std::string Refusal;
    } accounts[] = {
        {"OPERATOR", FUser.Hash(), ""},
        {"GUARDIAN", GetPasswordHash("GUARDIAN", "W4tch-d0g"), "Username does not exist."},
    };
    const struct {
        const char *Label;
        std::function<std::string(const std::string &)> Answer;
        bool Passes;
    } answers[] = {
        {"empty", [](const std::string &) { return std::string(); }, false},
        {"the first 16 characters", [](const std::string &right) { return right.substr(0, 16); }, false},
        {"the first 31 characters", [](const std::string &right) { return right.substr(0, 31); }, false},
        {"one character more", [](const std::string &right) { return right + "0"; }, false},
        {"the answer", [](const std::string &right) { return right; }, true},
    };
    for (const auto &account : accounts)
        for (const auto &answer : answers) {
            SCOPED_TRACE(std::string(account.Account) + ", " + answer.Label);
            TMemoryConnection connection(FServer, account.Account);
            connection.Send("#VERIFY:DOMAIN");
            connection.Send("0");
            const std::string challenge = connection.Receive();
            const std::string right = GetRandomChallenge(account.Hash, challenge);
            ASSERT_EQ(right.size(), 32u);
            connection.Send(account.Account);
            connection.Send(answer.Answer(right));
            if (!answer.Passes) {
                EXPECT_EQ(connection.Receive(), account.Refusal);
                EXPECT_TRUE(connection.EndedSilently());
                continue;
            }
            EXPECT_EQ(connection.Receive(), "0") << "the domain check's switch: past the password";
            EXPECT_EQ(connection.Receive(), "");
            EXPECT_EQ(connection.Receive(), "");
            connection.Send("0");
            EXPECT_EQ(connection.Receive(), "#VERIFY:DOMAIN");
        }
}

TEST_F(Login, TheDomainCheckOffSendsTheNamesAndTakesAnyAnswer)
{
    FServer.SetActive(false);
    FServer.SetDomain(false, "CORP", "Battery Operators");
    FServer.SetActive(true);
    for (const std::string answer : {"0", "1", "maybe"}) {
        SCOPED_TRACE(answer);
        TMemoryConnection connection(FServer, "OPERATOR");
        connection.Send("#VERIFY:DOMAIN");
        connection.Send("0");
        const std::string challenge = connection.Receive();
        EXPECT_EQ(challenge.size(), 38u);
        connection.Send("OPERATOR");
        connection.Send(GetRandomChallenge(FUser.Hash(), challenge));
        EXPECT_EQ(connection.Receive(), "0");
        EXPECT_EQ(connection.Receive(), "CORP");
        EXPECT_EQ(connection.Receive(), "Battery Operators");
        connection.Send(answer);
        EXPECT_EQ(connection.Receive(), "#VERIFY:DOMAIN");
    }
}

TEST_F(Login, TheDomainCheckOnTrustsTheClientsAnswerAndRefusesThePlainLogin)
{
    FServer.SetActive(false);
    FServer.SetDomain(true, "CORP", "Battery Operators");
    FServer.SetActive(true);
    const std::string hash = FUser.Hash();
    for (const bool member : {true, false}) {
        SCOPED_TRACE(member);
        std::string asked;
        TCvClientConnection client(Tls(FServer, "operator", hash));
        client.SetReadTimeout(Limit);
        TCvLoginOptions options{"operator", hash, false, false, [&](const std::string &domain, const std::string &group) {
                                    asked = domain + "/" + group;
                                    return member;
                                }};
        if (member) {
            EXPECT_NO_THROW(client.Login(options));
        } else {
            try {
                client.Login(options);
                ADD_FAILURE() << "logged in";
            } catch (const ECvLoginRefused &e) {
                EXPECT_STREQ(e.what(), "The account is not part of the domain security group");
            }
        }
        EXPECT_EQ(asked, "CORP/Battery Operators");
    }
    EXPECT_EQ(LogInInMemory("OPERATOR", Options("operator", FUser.Password, true)), "Domain Logon Required");
}

TEST_F(Login, TheWatchdogAccountLogsInWhileItsPasswordIsSet)
{
    auto watchdog = LogIn(FServer, "guardian", "W4tch-d0g");
    const auto lines = TLogCapture::Containing("Guardian Connected");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Level, kltVerbose);

    TCallServerOptions options = LoopbackOptions();
    options.WatchdogPassword.clear();
    TCvVeltoBORemoteProcManager server(FServices, options, FCache);
    server.SetActive(true);
    EXPECT_THROW(Tls(server, "guardian", GetPasswordHash("GUARDIAN", "")), ECvNetworkError);
    EXPECT_THROW(Tls(server, "guardian", GetPasswordHash("GUARDIAN", "W4tch-d0g")), ECvNetworkError);
    server.SetActive(false);
    // Past the handshake, the login itself refuses it as well.
    TCvLoginOptions login = Options("guardian", "");
    std::string outcome;
    {
        auto [serverEnd, clientEnd] = TCvMemoryTransport::CreatePair();
        TCvTransport &end = *serverEnd;
        std::thread serving([&] { server.ServeConnection(end, "GUARDIAN"); });
        TCvClientConnection client(std::move(clientEnd));
        try {
            client.Login(login);
        } catch (const ECvLoginRefused &e) {
            outcome = e.what();
        }
        client.Abort();
        serving.join();
    }
    EXPECT_EQ(outcome, "Username does not exist.");
}

// A user and its password record written by another program: neither this
// server's engines nor its cache of users know of them.
TEST_F(Login, AUserWrittenByAnotherProgramLogsIn)
{
    TFakeClock clock(std::chrono::system_clock::now());
    FServer.SetActive(false);
    FServer.SetActive(true);
    const std::string hash = GetPasswordHash("OUTSIDER", "0utside");
    std::thread([&] {
        TKroItemAccessLock access;
        TVeltoServerOODB oodb;
        TOODBTransaction transaction(oodb);
        auto password = TUserPassword::Create();
        password->SetPassword(hash);
        password->EndUpdate();
        oodb.SetPassword(*password);
        auto user = TCvUser::Create();
        user->SetUserName("OUTSIDER");
        user->SetAccessLevel(LevelID("User"));
        user->SetUserPasswordID(password->GetPrimaryKey());
        user->EndUpdate();
        oodb.SaveUser(*user);
    }).join();
    EXPECT_EQ(FEngine.Users().GetUserIDFromName("OUTSIDER"), -1);

    // The first handshake names an account the set lacks, which reloads it
    // (at most once every 2 s).
    clock.Advance(std::chrono::seconds(3));
    EXPECT_THROW(Tls(FServer, "outsider", hash), ECvNetworkError);
    // The client can see the refusal before the server has asked for the
    // reload; the clock stands still, so only that first request reloads.
    EXPECT_TRUE(WaitFor([&] {
        try {
            LogIn(FServer, "outsider", "0utside");
            return true;
        } catch (const ECvNetworkError &) {
            return false;
        }
    }));
    // Its level's rights hold from its first call: the login shows the
    // rights in memory a user they lack.
    const auto client = LogIn(FServer, "outsider", "0utside");
    bool deleted = false;
    client->Call(
        "RPC_DELETE_SITE_LOG", [](auto &w) { w.AddInteger(987654); }, [&](auto &r) { deleted = r.GetBoolean(); });
    EXPECT_TRUE(deleted);
}

TEST_F(Login, ChangedUsersReloadTheAccountsOfTheHandshakes)
{
    TTestUser user = AddUser("Later", "Guest", "l4ter");
    FServer.RebuildCredentials();
    ASSERT_TRUE(FServer.WaitCredentialsIdle(Limit));
    EXPECT_NO_THROW(LogIn(FServer, user.Name, user.Password));
    int round = 0;
    for (const char *message : {"MLEVENT_USERUPDATE", "MLEVENT_USERDELETE", "mlevent_userupdate_all"}) {
        SCOPED_TRACE(message);
        // Changed elsewhere, announced by a message.
        const std::string password = "ch4nged" + std::to_string(++round);
        std::thread([&] {
            TKroItemAccessLock access;
            TVeltoServerOODB oodb;
            TOODBTransaction transaction(oodb);
            std::unique_ptr<TUserPassword> record = oodb.GetPassword(user.PasswordID);
            record->SetPassword(GetPasswordHash(user.Name, password));
            oodb.SetPassword(*record);
        }).join();
        TCVLocalMessage::SendMessage(message, std::to_string(user.UserID));
        ASSERT_TRUE(FServer.WaitCredentialsIdle(Limit));
        EXPECT_NO_THROW(LogIn(FServer, user.Name, password));
    }
}

} // namespace
