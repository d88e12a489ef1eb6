#pragma once

// The monitoring server program on a scratch database of its own, with one
// TLS-SRP connection logged in as GLOBAL whose reply bytes are counted: one
// program for the whole run of the benchmarks that call it, since its start
// takes seconds.

#include "KroShare/uKroChallenge.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "bench/uCountingTransport.h"
#include "bench/uRunFixtures.h"
#include "model/uModelClasses.h"
#include "protocol/uCvClientConnection.h"
#include "protocol/uCvRemoteProcClient.h"
#include "protocol/uTlsSrpClientTransport.h"
#include "testing/uScratchDatabase.h"
#include "testing/uServerDaemon.h"

#include <chrono>
#include <memory>
#include <string>

using namespace kroshare;
using namespace model;
using namespace protocol;

// The call side's options for a connection to the daemon as GLOBAL, with
// time-outs for calls that move whole tables.
inline TCvRemoteProcOptions GlobalCallSideOptions(const TServerDaemon &daemon)
{
    TCvRemoteProcOptions options;
    options.UserName = "GLOBAL";
    options.Password = daemon.GlobalPassword();
    options.Host = "127.0.0.1";
    options.Port = daemon.Port();
    options.ReadTimeout = std::chrono::seconds(60);
    options.ConnectTimeout = std::chrono::seconds(10);
    return options;
}

// A monitoring server whose debug lines, which would be the larger part of
// its work, are off.
inline TServerDaemon::TOptions QuietDaemonOptions()
{
    TServerDaemon::TOptions options;
    options.Settings = {{"LOG", "LogDebug", "FALSE"}, {"LOG", "LogVerbose", "FALSE"}};
    return options;
}

// The benchmark thread's only.
class TBenchServer {
public:
    static TBenchServer &Get()
    {
        static TBenchServer &server = KeepForTheRun(std::unique_ptr<TBenchServer>(new TBenchServer));
        return server;
    }

    const TScratchDatabase &Database() const { return FDatabase; }
    TCountingTransport &Bytes() { return *FBytes; }
    TCvClientConnection &Client() { return *FClient; }
    TServerDaemon &Daemon() { return FDaemon; }

    // A new connection of its own, logged in as GLOBAL over TLS-SRP with
    // nothing between it and the transport.
    std::unique_ptr<TCvClientConnection> LogIn()
    {
        auto client = std::make_unique<TCvClientConnection>(Connected());
        client->SetReadTimeout(std::chrono::seconds(60));
        client->Login({"GLOBAL", Hash(), false, false, {}});
        return client;
    }

    // The call side's options for a connection of its own as GLOBAL.
    TCvRemoteProcOptions CallSideOptions() const { return GlobalCallSideOptions(FDaemon); }

private:
    TBenchServer() : FDatabase(TScratchDatabase::TKind::Server), FDaemon(FDatabase, QuietDaemonOptions())
    {
        RegisterFrameworkClasses();
        RegisterModelClasses();
        FDaemon.Start();
        auto counting = std::make_unique<TCountingTransport>(Connected());
        FBytes = counting.get();
        FClient = std::make_unique<TCvClientConnection>(std::move(counting));
        FClient->SetReadTimeout(std::chrono::seconds(60));
        FClient->Login({"GLOBAL", Hash(), false, false, {}});
    }

    std::string Hash() { return GetPasswordHash("GLOBAL", FDaemon.GlobalPassword()); }

    std::unique_ptr<TTlsSrpClientTransport> Connected()
    {
        auto tls = std::make_unique<TTlsSrpClientTransport>(TTlsSrpOptions{}, "GLOBAL", Hash());
        tls->Connect("127.0.0.1", FDaemon.Port(), std::chrono::seconds(10));
        return tls;
    }


    TScratchDatabase FDatabase;
    TServerDaemon FDaemon;
    TCountingTransport *FBytes = nullptr;
    std::unique_ptr<TCvClientConnection> FClient;
};
