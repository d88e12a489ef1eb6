// The Systems view's "Disable All" over 200 enabled systems against the
// server program on loopback, timed on the window thread (the benchmark's
// thread) until the view is idle again: the one save of every connection,
// one "CLEVENT_CIUPDATED" per connection (each read again by the controller
// cache) and the view's reload, which a reload still pending absorbs.
// Counters: the view's reloads per run and the calls made (the save, the
// cache's reads, one site record per reload). Yardstick: the same save and
// reads and one site record, made bare.

#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "bench/uBenchApplication.h"
#include "bench/uBenchServer.h"
#include "bench/uRunFixtures.h"
#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uSecureAction.h"
#include "client/settings/uSiteConfigEx.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "testing/uScratchDatabase.h"
#include "testing/uServerDaemon.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

using namespace kroshare;
using namespace model;

namespace {

constexpr int SystemCount = 200;

// A server program of its own whose database holds the systems, each on a
// closed loopback port (refused at once), before it starts. Made once for
// the run; the benchmark thread's only.
class TSiteConfigSystems {
public:
    static TSiteConfigSystems &Get()
    {
        static TSiteConfigSystems &stored =
            KeepForTheRun(std::unique_ptr<TSiteConfigSystems>(new TSiteConfigSystems));
        return stored;
    }
    TCvRemoteProcOptions Options() const { return GlobalCallSideOptions(FDaemon); }

private:
    TSiteConfigSystems() : FDaemon(FDatabase, QuietDaemonOptions())
    {
        static_cast<void>(BenchApplication());
        FDaemon.Start(); // builds and seeds the database
        FDaemon.Stop();
        RegisterFrameworkClasses();
        RegisterModelClasses();
        const TFbConnectionParams &params = FDatabase.Params();
        InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, PersistedClasses());
        {
            TKroItemAccessLock access;
            TConnectionInfoes links;
            for (int k = 0; k < SystemCount; ++k) {
                auto *link = static_cast<TConnectionInfoSocket *>(links.Add(&TConnectionInfoSocket::StaticClass()));
                link->SetHost("127.0.0.1");
                link->SetPort(1 + k);
                link->SetEnabled(false);
                link->SetMonitorType(1);
                link->EndUpdate();
            }
            access->PutInstances(links);
            TCvR3300s systems;
            for (int k = 0; k < SystemCount; ++k) {
                TCvR3300 &system = *systems.Add();
                system.SetSiteName("Site " + std::to_string(1000 + k));
                system.SetConnectionInfoID(links.GetItem(k)->GetPrimaryKey());
                system.SetModBusAddress(247);
                system.SetMonitorType(1);
                system.EndUpdate();
            }
            access->PutInstances(systems);
        }
        FinalizeDBAccess();
        FDaemon.Start();
    }

    TScratchDatabase FDatabase{TScratchDatabase::TKind::Server};
    TServerDaemon FDaemon;
};

// The process's main connection goes to this benchmark's server while it
// runs and back to what it was after.
class TMainConnectionHere {
public:
    TMainConnectionHere() : FWasConnected(RPCConnected()) { ConnectMainRPCClient(TSiteConfigSystems::Get().Options()); }
    ~TMainConnectionHere()
    {
        TCvR3300GuiMgr::FreeSingleton();
        if (FWasConnected)
            ConnectMainRPCClient(TBenchServer::Get().CallSideOptions());
        else
            DisconnectRPC();
    }
    TMainConnectionHere(const TMainConnectionHere &) = delete;
    TMainConnectionHere &operator=(const TMainConnectionHere &) = delete;

private:
    const bool FWasConnected;
};

void Check(bool condition, const char *what)
{
    if (!condition)
        throw std::runtime_error(what);
}

// Every connection enabled on the server and in the cache, untimed.
void EnableAll(TConnectionInfoes &links)
{
    ServerCalls().SaveConnectionInfos(true, links);
    TCvR3300GuiMgr::Singleton().LoadFromMiddleLayer();
}

void BM_SiteConfigDisableAll(benchmark::State &state)
{
    TSiteConfigSystems::Get();
    const TMainConnectionHere main;
    TConnectionInfoes links;
    ServerCalls().GetConnectionInfos(links);
    TSiteConfigEx view;
    view.show();
    QCoreApplication::processEvents();
    int reloads = 0;
    for (auto _ : state) {
        state.PauseTiming();
        EnableAll(links);
        view.GetR3300s();
        UpdateSecureActions(view);
        Check(view.EnabledCount() == SystemCount && view.actSetAllConnectionsState->text() == "Disable All",
              "not every system enabled");
        const int before = view.ReloadCount();
        state.ResumeTiming();
        view.actSetAllConnectionsState->trigger();
        while (view.ReloadPending())
            QCoreApplication::processEvents();
        state.PauseTiming();
        reloads += view.ReloadCount() - before;
        Check(view.EnabledCount() == 0, "a connection stayed enabled");
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["reloads"] = reloads / runs;
    // The save, the cache's read of each connection, a site record per reload.
    state.counters["calls"] = 1 + SystemCount + reloads / runs;
    state.SetLabel("yardstick: BM_SiteConfigDisableAllBareCalls");
}
BENCHMARK(BM_SiteConfigDisableAll)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SiteConfigDisableAllBareCalls(benchmark::State &state)
{
    TSiteConfigSystems::Get();
    const TMainConnectionHere main;
    TConnectionInfoes links;
    ServerCalls().GetConnectionInfos(links);
    TCvR3300s systems;
    ServerCalls().GetR3300s(systems);
    const int first = systems.GetItem(0)->GetR3300ID();
    for (auto _ : state) {
        state.PauseTiming();
        EnableAll(links);
        state.ResumeTiming();
        TCvServerModule calls = ServerCalls();
        calls.SaveConnectionInfos(false, links);
        for (const TConnectionInfo *link : links.Records())
            benchmark::DoNotOptimize(calls.GetConnectionInfo(link->GetConnectionInfoID()));
        benchmark::DoNotOptimize(calls.GetSiteInfoForR3300(first));
    }
    state.counters["calls"] = 2 + SystemCount;
}
BENCHMARK(BM_SiteConfigDisableAllBareCalls)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
