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
#include "protocol/uTlsSrpClientTransport.h"
#include "testing/uScratchDatabase.h"
#include "testing/uServerDaemon.h"

#include <chrono>
#include <memory>
#include <string>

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

private:
    TBenchServer() : FDatabase(TScratchDatabase::TKind::Server), FDaemon(FDatabase, Options())
    {
        RegisterFrameworkClasses();
        RegisterModelClasses();
        FDaemon.Start();
        const std::string hash = GetPasswordHash("GLOBAL", FDaemon.GlobalPassword());
        auto tls = std::make_unique<TTlsSrpClientTransport>(TTlsSrpOptions{}, "GLOBAL", hash);
        tls->Connect("127.0.0.1", FDaemon.Port(), std::chrono::seconds(10));
        auto counting = std::make_unique<TCountingTransport>(std::move(tls));
        FBytes = counting.get();
        FClient = std::make_unique<TCvClientConnection>(std::move(counting));
        FClient->SetReadTimeout(std::chrono::seconds(60));
        FClient->Login({"GLOBAL", hash, false, false, {}});
    }

    // The server's debug lines would be the larger part of its work.
    static TServerDaemon::TOptions Options()
    {
        TServerDaemon::TOptions options;
        options.Settings.push_back({"LOG", "LogDebug", "FALSE"});
        options.Settings.push_back({"LOG", "LogVerbose", "FALSE"});
        return options;
    }

    TScratchDatabase FDatabase;
    TServerDaemon FDaemon;
    TCountingTransport *FBytes = nullptr;
    std::unique_ptr<TCvClientConnection> FClient;
};
