#pragma once

// Both ends of a TLS-SRP connection on loopback, for the tests.

#include "protocol/tests/TransportTestSupport.h"
#include "protocol/uTlsSrpClientTransport.h"
#include "protocol/uTlsSrpServerTransport.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>

using namespace protocol;

// Both ends of one connection once each side's handshake has ended; an
// end whose handshake failed has its error instead.
struct TPair {
    std::unique_ptr<TTlsSrpServerTransport> Server;
    std::string ServerError;
    std::unique_ptr<TTlsSrpClientTransport> Client;
    std::string ClientError;
    std::string ClientErrorClass;
};

inline TPair Connect(ISrpVerifierSource &source, const std::string &login, const std::string &hash,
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
        pair.Client->Connect("127.0.0.1", listener.Port(), std::chrono::seconds(5));
    } catch (const ECvNetworkError &e) {
        pair.ClientError = e.what();
        pair.ClientErrorClass = e.ClassName();
    }
    server.join();
    return pair;
}

