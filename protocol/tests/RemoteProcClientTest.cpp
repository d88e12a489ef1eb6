#include "KroShare/uKroChallenge.h"
#include "protocol/tests/LostConnections.h"
#include "protocol/tests/PlainLoginPeer.h"
#include "protocol/uCvClientConnection.h"
#include "protocol/uCvFraming.h"
#include "protocol/uCvRemoteProcClientIndy.h"
#include "protocol/uCvSocketTransport.h"
#include "testing/uLoopbackPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <unistd.h>
#include <vector>

using namespace kroshare;
using namespace protocol;

using namespace std::chrono_literals;

namespace {

const std::string Challenge = "{0A1B2C3D-0000-4000-8000-00000000ABCD}";

// What the scripted server saw of one plain login.
struct TSeen {
    std::vector<std::string> Texts;
};

// The server's side of the login on a plain socket, as far as the client
// relies on it: the domain texts are sent only for "#VERIFY:DOMAIN".
TLoopbackPeer ScriptedServer(TSeen &seen, std::vector<std::string> domainTexts, std::string verdict)
{
    return TLoopbackPeer([&seen, domainTexts, verdict](int client) {
        TCvSocketTransport transport(::dup(client));
        transport.SetReadTimeout(10s);
        try {
            const std::string verify = GetDataP(transport, CvMaxLoginText);
            seen.Texts.push_back(verify);
            seen.Texts.push_back(GetDataP(transport, CvMaxLoginText));
            PutDataP(transport, Challenge);
            seen.Texts.push_back(GetDataP(transport, CvMaxLoginText));
            seen.Texts.push_back(GetDataP(transport, CvMaxLoginText));
            if (verify == "#VERIFY:DOMAIN") {
                for (const std::string &text : domainTexts)
                    PutDataP(transport, text);
                seen.Texts.push_back(GetDataP(transport, CvMaxLoginText));
            }
            PutDataP(transport, verdict.empty() ? verify : verdict);
            WaitForTheClientToGo(transport);
        } catch (const ECvNetworkError &) {
        }
    });
}

TEST(RemoteProcClient, PlainLoginSendsTheUpperCasedUserAndAnswersTheDomainCheckIgnoringCase)
{
    const std::string response = GetRandomChallenge(GetPasswordHash("OPERATOR", "secret"), Challenge);
    const struct {
        const char *name;
        bool notification;
        bool legacy;
        std::vector<std::string> domainTexts;
        std::vector<std::string> seen;
    } cases[] = {
        {"domain and group match", false, false, {"1", "PLANT", "Operators"},
         {"#VERIFY:DOMAIN", "0", "OPERATOR", response, "1"}},
        {"a notification connection", true, false, {"1", "Plant", "STAFF"},
         {"#VERIFY:DOMAIN", "1", "OPERATOR", response, "1"}},
        {"another domain", false, false, {"1", "OFFICE", "Operators"},
         {"#VERIFY:DOMAIN", "0", "OPERATOR", response, "0"}},
        {"a group not held", false, false, {"1", "PLANT", "Admins"}, {"#VERIFY:DOMAIN", "0", "OPERATOR", response, "0"}},
        {"the check off", false, false, {"0", "PLANT", "Operators"},
         {"#VERIFY:DOMAIN", "0", "OPERATOR", response, "0"}},
        {"the older login", false, true, {}, {"#VERIFY", "0", "OPERATOR", response}},
    };
    for (const auto &c : cases) {
        TSeen seen;
        {
            const TLoopbackPeer server = ScriptedServer(seen, c.domainTexts, "");
            TCvRemoteProcOptions options = PlainOptions(server.Port());
            options.Notification = c.notification;
            options.Legacy = c.legacy;
            const auto client = TCvRemoteProcClientIndy::Create(options);
            EXPECT_EQ(client->GetUser(), "OPERATOR") << c.name;
            EXPECT_TRUE(client->GetConnected()) << c.name;
            client->SetConnected(false);
            EXPECT_FALSE(client->GetConnected()) << c.name;
        }
        EXPECT_EQ(seen.Texts, c.seen) << c.name;
    }
}

TEST(RemoteProcClient, AFailedConnectPublishesTheLostConnectionAndRaisesTheFailure)
{
    TLostConnections lost;
    TSeen seen;
    {
        const TLoopbackPeer server =
            ScriptedServer(seen, {"1", "PLANT", "Operators"}, "The account is not part of the domain security group");
        TCvRemoteProcOptions options = PlainOptions(server.Port());
        options.DomainGroups.clear();
        try {
            TCvRemoteProcClientIndy::Create(options);
            ADD_FAILURE() << "logged in";
        } catch (const ECvLoginRefused &e) {
            EXPECT_EQ(e.Message(), "The account is not part of the domain security group");
        }
    }
    EXPECT_EQ(lost.Data(), std::vector<std::string>{""});
    // Nothing listens on the peer's port once it is gone.
    int port = 0;
    {
        const TLoopbackPeer gone([](int) {});
        port = gone.Port();
    }
    try {
        TCvRemoteProcClientIndy::Create(PlainOptions(port));
        ADD_FAILURE() << "connected";
    } catch (const ECvNetworkError &e) {
        EXPECT_STREQ(e.ClassName(), "ECvNetworkError");
    }
    EXPECT_EQ(lost.Data(), (std::vector<std::string>{"", ""}));
}

} // namespace
