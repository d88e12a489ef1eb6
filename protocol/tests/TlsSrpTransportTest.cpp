// TLS-SRP transports against each other on loopback: the login through the
// handshake, the protocol versions, the byte stream, and ending it.

#include "protocol/uTlsSrpClientTransport.h"
#include "protocol/uTlsSrpServerTransport.h"

#include "KroShare/uKroChallenge.h"
#include "testing/uStalledListener.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

class TFixedSource : public ISrpVerifierSource {
public:
    explicit TFixedSource(const std::vector<TSrpAccount> &accounts)
        : FSet(std::make_shared<const TSrpVerifierSet>(accounts))
    {
    }
    std::shared_ptr<const TSrpVerifierSet> CurrentSet() override { return FSet; }
    void LoginFailed() override { ++Failures; }
    std::atomic<int> Failures{0};

private:
    std::shared_ptr<const TSrpVerifierSet> FSet;
};

// A listener on a free loopback port.
class TListener {
public:
    TListener()
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(FSocket, reinterpret_cast<sockaddr *>(&address), size) != 0 || ::listen(FSocket, 8) != 0 ||
            ::getsockname(FSocket, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            throw std::runtime_error("cannot listen on loopback");
        FPort = ntohs(address.sin_port);
    }
    ~TListener() { ::close(FSocket); }
    int Port() const { return FPort; }
    int Accept() const { return ::accept4(FSocket, nullptr, nullptr, SOCK_CLOEXEC); }

private:
    int FSocket = -1;
    int FPort = 0;
};

const std::vector<TSrpAccount> Accounts = {
    {"ALICE", GetPasswordHash("ALICE", "secret")},
    {"JÖRG", GetPasswordHash("JÖRG", "geheim")},
};

// Both ends of one connection once each side's handshake has ended; an
// end whose handshake failed has its error instead.
struct TPair {
    std::unique_ptr<TTlsSrpServerTransport> Server;
    std::string ServerError;
    std::unique_ptr<TTlsSrpClientTransport> Client;
    std::string ClientError;
};

TPair Connect(ISrpVerifierSource &source, const std::string &login, const std::string &hash,
              const TTlsSrpOptions &serverOptions = {}, const TTlsSrpOptions &clientOptions = {})
{
    TListener listener;
    const TTlsSrpServerContext context(serverOptions);
    TPair pair;
    std::thread server([&] {
        pair.Server = std::make_unique<TTlsSrpServerTransport>(listener.Accept(), context, source);
        try {
            pair.Server->Handshake();
        } catch (const ECvNetworkError &e) {
            pair.ServerError = e.what();
            // The client learns of the end at once, whatever the alert was.
            pair.Server->Close();
        }
    });
    pair.Client = std::make_unique<TTlsSrpClientTransport>(clientOptions, login, hash);
    try {
        pair.Client->Connect("127.0.0.1", listener.Port(), 5s);
    } catch (const ECvNetworkError &e) {
        pair.ClientError = e.what();
    }
    server.join();
    return pair;
}

TEST(TlsSrpTransportTest, LoginThroughTheHandshake)
{
    struct TCase {
        const char *Login;
        std::string Hash; // the client's
        const char *ServerError; // empty: logged in
        const char *ClientError;
        const char *ClientUserName;
    };
    const TCase cases[] = {
        {"ALICE", GetPasswordHash("ALICE", "secret"), "", "", "ALICE"},
        // The client upper-cases what the user typed; the hash is of the
        // upper-case name, as the client computes it.
        {"alice", GetPasswordHash("ALICE", "secret"), "", "", "ALICE"},
        // Windows-1252 on the wire, UTF-8 on either side.
        {"jÖrg", GetPasswordHash("JÖRG", "geheim"), "", "", "JÖRG"},
        {"ALICE", GetPasswordHash("ALICE", "guess"), "wrong password for user \"ALICE\"", "wrong password", "ALICE"},
        {"BOB", GetPasswordHash("BOB", "secret"), "unknown user \"BOB\"", "unknown user", "BOB"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Login) + " " + c.ServerError);
        TFixedSource source(Accounts);
        const TPair pair = Connect(source, c.Login, c.Hash);
        EXPECT_EQ(pair.Server->ClientUserName(), c.ClientUserName);
        if (std::string(c.ServerError).empty()) {
            EXPECT_EQ(pair.ServerError, "");
            EXPECT_EQ(pair.ClientError, "");
            EXPECT_EQ(source.Failures, 0);
        } else {
            EXPECT_NE(pair.ServerError.find(c.ServerError), std::string::npos) << pair.ServerError;
            EXPECT_NE(pair.ClientError.find(c.ClientError), std::string::npos) << pair.ClientError;
            EXPECT_EQ(source.Failures, 1);
        }
    }
}

} // namespace
