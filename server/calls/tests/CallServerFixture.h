#pragma once

#include "protocol/uCvClientConnection.h"
#include "protocol/uCvFraming.h"
#include "protocol/uCvProtocolErrors.h"
#include "protocol/uTlsSrpClientTransport.h"
#include "server/calls/tests/CallsDatabase.h"
#include "server/calls/uCVTCPConnectionManager.h"
#include "server/calls/uCvVeltoBORemoteProcManager.h"
#include "testing/uLogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

using namespace protocol;
using namespace server;

// A call server whose connections have an engine each, with no handler
// class but those a test registers, and the server's policy.
class TTestCallServer : public TCvRemoteProcManagerEx {
public:
    TTestCallServer(const TServerServices &services, TCallServerOptions options, TGlobalDataCache &cache)
        : TCvRemoteProcManagerEx(services, std::move(options), cache)
    {
        Policy() = TCvCallPolicy::ServerPolicy();
    }
    ~TTestCallServer() override
    {
        StopMessages();
        SetActive(false);
    }

protected:
    std::unique_ptr<TCVTCPConnectionManager> CreateConnectionManager(TCvTransport &connection) override
    {
        return std::make_unique<TCvVeltoServerConnectionManager>(Services(), connection, Options().MaxPacket, Cache());
    }
    void MessageCallback(TCVLocalMessage &, const std::string &, const std::string &) override {}
};

// Call servers on loopback over a seeded scratch database, and clients that
// log in to them over TLS-SRP.
class CallServerFixture : public CallsDatabase {
protected:
    explicit CallServerFixture(const TServerParameters &settings = ServerParameters()) : CallsDatabase(settings) {}

    static constexpr auto Limit = std::chrono::seconds(10);

    static TCallServerOptions LoopbackOptions()
    {
        TCallServerOptions options;
        options.Port = 0;
        options.LocalHostOnly = true;
        options.WatchdogPassword = "W4tch-d0g";
        // A notification client that goes is noticed soon.
        options.NotificationPeerCheck = std::chrono::milliseconds(20);
        return options;
    }

    // A connected TLS-SRP client transport; the handshake's failure raises.
    std::unique_ptr<TTlsSrpClientTransport> Tls(TCVRemoteProcManager &server, const std::string &login,
                                                const std::string &hash)
    {
        auto transport = std::make_unique<TTlsSrpClientTransport>(TTlsSrpOptions{}, login, hash);
        transport->Connect("127.0.0.1", server.BoundPort(), Limit);
        return transport;
    }

    // A client logged in as the user (the name as given).
    std::unique_ptr<TCvClientConnection> LogIn(TCVRemoteProcManager &server, const std::string &login,
                                               const std::string &password, bool notification = false,
                                               bool legacy = false)
    {
        const std::string hash = GetPasswordHash(UpperCase(login), password);
        auto client = std::make_unique<TCvClientConnection>(Tls(server, login, hash));
        client->SetReadTimeout(Limit);
        client->Login({login, hash, notification, legacy, {}});
        return client;
    }

    // The answer RPC_GETPASSWORD gives for the record and text.
    static std::string PasswordAnswer(TCvClientConnection &client, int passwordId, const std::string &text)
    {
        std::string answer;
        client.Call(
            "RPC_GETPASSWORD",
            [&](TCvParamWIndyCompression &w) {
                w.AddInteger(passwordId);
                w.AddParam(text);
            },
            [&](TCvParamRIndyCompression &r) { answer = r.GetParam(); });
        return answer;
    }

    // Whether RPC_SETPASSWORD answers that it stored the hash for the record.
    static bool SetPassword(TCvClientConnection &client, int passwordId, const std::string &hash)
    {
        bool answer = false;
        client.Call(
            "RPC_SETPASSWORD",
            [&](TCvParamWIndyCompression &w) {
                w.AddInteger(passwordId);
                w.AddParam(hash);
            },
            [&](TCvParamRIndyCompression &r) { answer = r.GetBoolean(); });
        return answer;
    }

    // The error text of the call's reply; empty when it passed.
    static std::string ErrorOf(const std::function<void()> &call)
    {
        try {
            call();
        } catch (const ERPCServerException &e) {
            return e.what();
        }
        return "";
    }

    TLogCapture FLog;
};
