/*
 * Drives TCvClientConnection over an in-memory transport pair, with the test playing the server on
 * the other end. Logins run against a scripted peer on a second thread, since client and server
 * wait for each other's texts; simpler exchanges are written and read from the test's own thread.
 * The tests look at three things: what the caller gets back or catches, the exact writes recorded
 * at the client's end, and whether the connection is still open afterwards, which a write from the
 * server's end shows.
 */
#include "KroShare/uItem.h"
#include "KroShare/uKroChallenge.h"
#include "protocol/uCvClientConnection.h"
#include "protocol/uCvFraming.h"
#include "protocol/uCvMemoryTransport.h"
#include "protocol/uCvProtocolErrors.h"

#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using namespace kroshare;
using namespace protocol;

using namespace std::chrono_literals;

namespace {

const std::string Hash = GetPasswordHash("OPERATOR", "secret");
// A fixed challenge lets the scripted server compute the very response the client must send.
const std::string Challenge = "{0A1B2C3D-0000-4000-8000-00000000ABCD}";

// A client connection over memory, with the server's end for a scripted peer.
struct TLink {
    TLink()
    {
        auto [client, server] = TCvMemoryTransport::CreatePair();
        FServer = std::move(server);
        // Bounds each read of the scripted server, so a client that sends too little does not
        // leave it waiting for good.
        FServer->SetReadTimeout(10s);
        // Taken before the move below, which leaves client null.
        FClientEnd = client.get();
        FClient = std::make_unique<TCvClientConnection>(std::move(client));
    }

    // Plays the server's part of the login up to the verdict: checks what the
    // client sends and answers with the texts given; answers what the
    // client sent as its domain answer ("" for the plain login).
    std::future<std::string> Serve(std::string verify, std::string notification,
                                   std::vector<std::string> domainTexts, std::string verdict)
    {
        // The texts are captured by value because the parameters are gone once Serve returns. The
        // link itself is captured by pointer and must outlive the task.
        return std::async(std::launch::async, [=, this] {
            EXPECT_EQ(GetDataP(*FServer, CvMaxLoginText), verify);
            EXPECT_EQ(GetDataP(*FServer, CvMaxLoginText), notification);
            PutDataP(*FServer, Challenge);
            EXPECT_EQ(GetDataP(*FServer, CvMaxLoginText), "OPERATOR");
            EXPECT_EQ(GetDataP(*FServer, CvMaxLoginText), GetRandomChallenge(Hash, Challenge));
            std::string answer;
            for (const std::string &text : domainTexts)
                PutDataP(*FServer, text);
            // Three texts are the check's flag, the domain and the group, and only then does the
            // client answer. One text is a refusal in place of the flag, and none is the plain
            // login; reading an answer in those cases would wait for something that is not sent.
            if (domainTexts.size() == 3)
                answer = GetDataP(*FServer, CvMaxLoginText);
            PutDataP(*FServer, verdict);
            return answer;
        });
    }

    TCvLoginOptions Options() const
    {
        TCvLoginOptions options;
        // Lower case on purpose: Serve expects "OPERATOR", so the client has to upper-case the
        // name before sending it.
        options.UserName = "operator";
        options.PasswordHash = Hash;
        return options;
    }

    std::unique_ptr<TCvMemoryTransport> FServer;
    // Not owned: it points at the transport inside FClient and gives access to that end's recorded
    // writes and unread bytes.
    TCvMemoryTransport *FClientEnd;
    std::unique_ptr<TCvClientConnection> FClient;
};

TEST(ClientConnection, DomainLoginAnswersTheCheckThroughTheCallback)
{
    TLink link;
    const struct {
        const char *name;
        const char *checkOn;
        bool withCallback;
        bool member;
        const char *answer;
    } cases[] = {
        {"check off", "0", true, true, "0"},
        {"check on, member", "1", true, true, "1"},
        {"check on, not a member", "1", true, false, "0"},
        {"check on, no callback", "1", false, false, "0"},
    };
    for (const auto &c : cases) {
        // Each case logs in on a link of its own; the outer one only supplies the options.
        TLink fresh;
        std::string asked;
        TCvLoginOptions options = link.Options();
        if (c.withCallback)
            options.DomainCheck = [&](const std::string &domain, const std::string &group) {
                asked = domain + "/" + group;
                return c.member;
            };
        auto server = fresh.Serve("#VERIFY:DOMAIN", "0", {c.checkOn, "PLANT", "Operators"}, "#VERIFY:DOMAIN");
        EXPECT_NO_THROW(fresh.FClient->Login(options)) << c.name;
        EXPECT_EQ(server.get(), c.answer) << c.name;
        // The callback may be asked only when the server's flag is "1". With "check off" it is set
        // but the flag is "0", so asked stays empty and the answer is "0" although member is true.
        EXPECT_EQ(asked, c.withCallback && std::string(c.checkOn) == "1" ? "PLANT/Operators" : "") << c.name;
    }
}

TEST(ClientConnection, LegacyLoginAsANotificationConnection)
{
    TLink link;
    TCvLoginOptions options = link.Options();
    options.Legacy = true;
    options.Notification = true;
    // Legacy changes the opening text to "#VERIFY", and Notification changes the second text from
    // "0" to "1".
    auto server = link.Serve("#VERIFY", "1", {}, "#VERIFY");
    link.FClient->Login(options);
    server.get();
    // Nothing unread at the server's end means the client sent no more than the script consumed.
    EXPECT_EQ(link.FServer->Pending(), 0u);
}

TEST(ClientConnection, RefusalTextReachesTheCallerAndClosesTheConnection)
{
    TLink link;
    // The refusal is the server's text unchanged, and an empty text is a refusal too. The last
    // case shows that the verdict must match the kind of login: "#VERIFY" accepts a legacy login
    // but refuses a domain one.
    const struct {
        const char *name;
        bool legacy;
        std::vector<std::string> domainTexts;
        const char *verdict;
        const char *refusal;
    } cases[] = {
        {"unknown user", true, {}, "Username does not exist.", "Username does not exist."},
        {"wrong password", true, {}, "", ""},
        {"domain logon required", true, {}, "Domain Logon Required", "Domain Logon Required"},
        {"not in the group", false, {"1", "PLANT", "Operators"}, "The account is not part of the domain security group",
         "The account is not part of the domain security group"},
        // In the domain login a refusal comes where the check's flag would.
        {"unknown user, domain login", false, {"Username does not exist."}, "", "Username does not exist."},
        {"wrong password, domain login", false, {""}, "", ""},
        {"the legacy verdict to a domain login", false, {"0", "", ""}, "#VERIFY", "#VERIFY"},
    };
    for (const auto &c : cases) {
        TLink fresh;
        TCvLoginOptions options = link.Options();
        options.Legacy = c.legacy;
        auto server = fresh.Serve(c.legacy ? "#VERIFY" : "#VERIFY:DOMAIN", "0", c.domainTexts, c.verdict);
        try {
            fresh.FClient->Login(options);
            ADD_FAILURE() << c.name << ": logged in";
        } catch (const ECvLoginRefused &e) {
            EXPECT_EQ(e.Message(), c.refusal) << c.name;
        }
        // wait, not get: the client may close before the script's last write, and get would
        // rethrow that write's exception here.
        server.wait();
        // Writing from the server's end raises only if the client has closed its own, so this
        // proves the refusal ended the connection.
        EXPECT_THROW(fresh.FServer->Write("x"), ECvConnectionClosed) << c.name;
    }
}

TEST(ClientConnection, ServerThatClosesDuringTheLoginIsANetworkFailure)
{
    TLink link;
    auto server = std::async(std::launch::async, [&] {
        GetDataP(*link.FServer, CvMaxLoginText);
        link.FServer->Close();
    });
    // A close before any verdict must not look like ECvLoginRefused, so that a caller can tell a
    // lost connection from a rejected user.
    EXPECT_THROW(link.FClient->Login(link.Options()), ECvConnectionClosed);
    server.get();
}

TEST(ClientConnection, CallsSendAndReadWhatTheTableSays)
{
    TLink link;
    TIndyCompression server(*link.FServer);
    // A call without request packet: the name, then the reply.
    auto peer = std::async(std::launch::async, [&] {
        EXPECT_EQ(GetDataP(*link.FServer, CvMaxLoginText), "RPC_GETUSERS");
        TCvParamWIndyCompression reply(server, true);
        reply.AddInteger(2);
        reply.Commit();
    });
    int replied = 0;
    link.FClient->Call("RPC_GETUSERS", {}, [&](TCvParamRIndyCompression &reader) { replied = reader.GetInteger(); });
    // Besides passing on a failure of the peer, this makes sure its thread is done with `server`
    // before the steps below use it.
    peer.get();
    EXPECT_EQ(replied, 2);

    // A call without reply: the name and the request, nothing read.
    link.FClient->Call("RPC_SECURITY_DELETEACCESSLEVEL", [](TCvParamWIndyCompression &w) { w.AddInteger(4); });
    // The call has already returned; its bytes wait in the memory transport, so no second thread
    // is needed to read them.
    EXPECT_EQ(GetDataP(*link.FServer, CvMaxLoginText), "RPC_SECURITY_DELETEACCESSLEVEL");
    EXPECT_EQ(TCvParamRIndyCompression(server).GetInteger(), 4);

    // An error reply raises the server's text, and the next call is answered.
    auto answers = std::async(std::launch::async, [&] {
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(GetDataP(*link.FServer, CvMaxLoginText), "RPC_SAVEUSER");
            // The client adds a null item, and it must arrive as null.
            EXPECT_EQ(TCvParamRIndyCompression(server).GetItem(), nullptr);
            // The first round answers with an error and the second with true. The second call
            // works only if the error reply was read to its end and left the stream in step.
            if (i == 0) {
                SendErrorReply(server, "User name already exists");
            } else {
                TCvParamWIndyCompression ok(server, true);
                ok.AddBoolean(true);
                ok.Commit();
            }
        }
    });
    try {
        link.FClient->Call("RPC_SAVEUSER", [](TCvParamWIndyCompression &w) { w.AddItem(nullptr); });
        ADD_FAILURE() << "no error reply";
    } catch (const ERPCServerException &e) {
        EXPECT_EQ(e.Message(), "User name already exists");
    }
    bool saved = false;
    link.FClient->Call("RPC_SAVEUSER", [](TCvParamWIndyCompression &w) { w.AddItem(nullptr); },
                  [&](TCvParamRIndyCompression &r) { saved = r.GetBoolean(); });
    answers.get();
    EXPECT_TRUE(saved);
    // Both directions must be drained: a leftover byte would be taken for the start of the next
    // message.
    EXPECT_EQ(link.FServer->Pending(), 0u);
    EXPECT_EQ(link.FClientEnd->Pending(), 0u);

    // A name the table does not list sends nothing.
    link.FClientEnd->ClearWrites();
    EXPECT_THROW(link.FClient->Call("RPC_NOSUCHCALL"), ECvUnknownCall);
    EXPECT_THROW(link.FClient->Call("rpc_getusers"), ECvUnknownCall);
    EXPECT_TRUE(link.FClientEnd->Writes().empty());
}

TEST(ClientConnection, ACallOnAStreamOutOfStepOrEndedIsNotWritten)
{
    const struct {
        const char *name;
        // Brings the link into a bad state before the send. The stray "late" matters because the
        // next call could otherwise read it as its own reply.
        std::function<void(TLink &)> spoil;
    } cases[] = {
        {"stray bytes from the server", [](TLink &link) { PutDataP(*link.FServer, "late"); }},
        {"the server has closed", [](TLink &link) { link.FServer->Close(); }},
    };
    for (const auto &c : cases) {
        TLink link;
        c.spoil(link);
        EXPECT_THROW(link.FClient->Send("RPC_GETUSERS"), ECvConnectionClosed) << c.name;
        // The exception alone is not enough; the state must be noticed before the first byte
        // leaves.
        EXPECT_TRUE(link.FClientEnd->Writes().empty()) << c.name;
    }
}

// What the framing writes for these pieces on a bare transport, as one
// string, and how many writes it takes there.
std::pair<std::string, std::size_t> Framed(const std::vector<std::string> &texts,
                                           const std::function<void(TCvParamWIndyCompression &)> &request = {})
{
    auto [bare, peer] = TCvMemoryTransport::CreatePair();
    for (const std::string &text : texts)
        PutDataP(*bare, text);
    if (request) {
        TIndyCompression packets(*bare);
        TCvParamWIndyCompression writer(packets, true);
        request(writer);
        writer.Commit();
    }
    std::string bytes;
    // Joined because only the byte sequence is compared; the number of writes is returned beside
    // it.
    for (const std::string &write : bare->Writes())
        bytes += write;
    return {bytes, bare->Writes().size()};
}

TEST(ClientConnection, CallLeavesInOneWriteOfTheSameBytes)
{
    const auto key = [](TCvParamWIndyCompression &w) { w.AddInteger(7); };
    const struct {
        const char *name;
        std::function<void(TCvParamWIndyCompression &)> request;
        bool reply;
    } cases[] = {
        {"RPC_GETUSERS", {}, true},
        {"RPC_GETUSER", key, true},
        {"RPC_SECURITY_DELETEACCESSLEVEL", key, false},
    };
    for (const auto &c : cases) {
        TLink link;
        TIndyCompression server(*link.FServer);
        // Must come before the reply is written: Send refuses a stream that already holds unread
        // bytes from the server.
        link.FClient->Send(c.name, c.request);
        if (c.reply) {
            // Queued before Receive, since this one thread plays both sides and Receive would
            // otherwise wait for a reply nobody sends.
            TCvParamWIndyCompression reply(server, true);
            reply.AddInteger(1);
            reply.Commit();
        }
        // Also called for the call without a reply, where it has to return although nothing was
        // sent back.
        link.FClient->Receive(c.name);
        const auto [bytes, pieces] = Framed({c.name}, c.request);
        // Guards the next check: the framing by itself takes several writes, so a single one shows
        // that the connection gathers them.
        EXPECT_GT(pieces, 1u) << c.name;
        EXPECT_EQ(link.FClientEnd->Writes(), std::vector<std::string>{bytes}) << c.name;
    }
}

TEST(ClientConnection, LoginSendsWhatComesBeforeEachReadInOneWrite)
{
    const std::string response = GetRandomChallenge(Hash, Challenge);
    TLink legacy;
    TCvLoginOptions options = legacy.Options();
    options.Legacy = true;
    auto server = legacy.Serve("#VERIFY", "0", {}, "#VERIFY");
    legacy.FClient->Login(options);
    server.get();
    // The client first reads after "#VERIFY" and "0", to get the challenge, and next after the
    // name and response, to get the verdict. That makes two writes.
    EXPECT_EQ(legacy.FClientEnd->Writes(),
              (std::vector<std::string>{Framed({"#VERIFY", "0"}).first, Framed({"OPERATOR", response}).first}));

    TLink domain;
    server = domain.Serve("#VERIFY:DOMAIN", "0", {"0", "", ""}, "#VERIFY:DOMAIN");
    domain.FClient->Login(domain.Options());
    server.get();
    // The domain login adds a third write, the answer "0" to the check, because the client has to
    // read the flag, domain and group before it can give it.
    EXPECT_EQ(domain.FClientEnd->Writes(), (std::vector<std::string>{Framed({"#VERIFY:DOMAIN", "0"}).first,
                                                                     Framed({"OPERATOR", response}).first,
                                                                     Framed({"0"}).first}));
}

TEST(ClientConnection, RequestThatFailsToBuildEndsTheConnection)
{
    TLink link;
    // The exception of the request builder reaches the caller with its own type.
    EXPECT_THROW(link.FClient->Call("RPC_GETUSER", [](TCvParamWIndyCompression &) { throw EConvertError("bad key"); }),
                 EConvertError);
    EXPECT_THROW(link.FServer->Write("x"), ECvConnectionClosed);
}

TEST(ClientConnection, AbortFromAnotherThreadEndsACallInProgress)
{
    TLink link;
    auto call = std::async(std::launch::async, [&] { link.FClient->Call("RPC_GETUSERS"); });
    // Having read the name, the server knows the call is under way, so Abort cannot come before it
    // has been sent.
    EXPECT_EQ(GetDataP(*link.FServer, CvMaxLoginText), "RPC_GETUSERS");
    link.FClient->Abort();
    ASSERT_EQ(call.wait_for(10s), std::future_status::ready);
    // get rethrows on this thread what the call raised on the other.
    EXPECT_THROW(call.get(), ECvConnectionClosed);
}

TEST(ClientConnection, LateReplyRaisesATimeOutUnlessTheHookWaitsAgain)
{
    TLink link;
    link.FClient->SetReadTimeout(20ms);
    EXPECT_THROW(link.FClient->Call("RPC_GETUSERS"), ECvReadTimeout);
    // The time-out also closes the connection; a reply arriving later could otherwise be read as
    // the answer to the next call.
    EXPECT_THROW(link.FServer->Write("x"), ECvConnectionClosed);

    TLink fresh;
    fresh.FClient->SetReadTimeout(20ms);
    TIndyCompression server(*fresh.FServer);
    int asked = 0;
    fresh.FClient->SetReadTimeoutHook([&] {
        // The first time-out, after about 20 ms, only asks for another wait. The second writes the
        // reply before returning true, so the read that follows finds it and asked stops at 2.
        if (++asked == 2) {
            TCvParamWIndyCompression reply(server, true);
            reply.AddParam("late");
            reply.Commit();
        }
        return true;
    });
    std::string text;
    fresh.FClient->Call("RPC_GETNOTE", [](TCvParamWIndyCompression &w) { w.AddInteger(1); },
                        [&](TCvParamRIndyCompression &r) { text = r.GetParam(); });
    EXPECT_EQ(text, "late");
    EXPECT_EQ(asked, 2);
}

TEST(ClientConnection, NotificationsReachTheCallbackUntilTheConnectionEnds)
{
    TLink link;
    // Both notifications and the close are in place before the client reads, so the test also
    // shows that data sent before a close is still delivered.
    WriteNotification(*link.FServer, "MLEVENT_USERUPDATE", "12");
    WriteNotification(*link.FServer, "MLEVENT_ACCESSUPDATE", "");
    link.FServer->Close();
    std::vector<std::string> seen;
    // The reading loop ends through this exception, which is therefore the expected end and not a
    // failure.
    EXPECT_THROW(link.FClient->ReadNotifications([&](const TCvNotification &n) { seen.push_back(n.Name + "=" + n.Data); }),
                 ECvConnectionClosed);
    // Order is kept, and a notification with empty data still reaches the callback.
    EXPECT_EQ(seen, (std::vector<std::string>{"MLEVENT_USERUPDATE=12", "MLEVENT_ACCESSUPDATE="}));
}

} // namespace
