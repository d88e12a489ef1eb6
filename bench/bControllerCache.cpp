// The client's controller cache against the server program on loopback,
// timed on the window thread (the benchmark's thread) for 500 systems of 16
// named strings each:
//
// - The first load: monitors, connections and the string details of all
//   systems (three calls), sorted and keyed. Yardstick: the same three calls
//   into bare lists.
// - One "MLEVENT_R3300UPDATED" with an auto-updating picker bound to the
//   cache: the system read again with its string details, the picker's 500
//   entries rebuilt and the system selected again by its ID. Yardstick: the
//   same two calls and a plain QComboBox refilled with 500 names.

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uItems.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "bench/uBenchApplication.h"
#include "bench/uBenchServer.h"
#include "bench/uRunFixtures.h"
#include "client/foundation/uCvR3300Combobox.h"
#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "model/inputs/uDeviceInput.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/topology/uStringDetail.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "server/engine/uAltOODB.h"
#include "server/engine/uDeviceInputTypes.h"
#include "testing/uScratchDatabase.h"
#include "testing/uServerDaemon.h"

#include <QComboBox>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

constexpr int SystemCount = 500;
constexpr int StringsPerSystem = 16;

// A server program of its own whose database holds the systems before it
// starts (the server serves systems from what it loaded at its start), and
// the window thread's main connection to it while a benchmark runs. Made
// once for the run; the benchmark thread's only.
class TStoredSystems {
public:
    static TStoredSystems &Get()
    {
        static TStoredSystems &stored = KeepForTheRun(std::unique_ptr<TStoredSystems>(new TStoredSystems));
        return stored;
    }

    TCvRemoteProcOptions Options() const { return GlobalCallSideOptions(FDaemon); }
    // A system in the middle of the sorted list.
    int MiddleSystem() const { return FMiddle; }

private:
    TStoredSystems() : FDaemon(FDatabase, QuietDaemonOptions())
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
                link->SetHost("10.9." + std::to_string(k / 250) + "." + std::to_string(k % 250));
                link->SetPort(502);
                link->SetEnabled(false); // the server leaves them alone
                link->SetMonitorType(1);
                link->EndUpdate();
            }
            access->PutInstances(links);
            TCvR3300s systems;
            for (int k = 0; k < SystemCount; ++k) {
                TCvR3300 &system = *systems.Add();
                system.SetSiteName("Site " + std::to_string(1000 + k));
                system.SetConnectionInfoID(links.GetItem(k)->GetPrimaryKey());
                system.SetModBusAddress(1);
                system.SetMonitorType(1);
                system.EndUpdate();
            }
            access->PutInstances(systems);
            FMiddle = systems.GetItem(SystemCount / 2)->GetPrimaryKey();
            TItemClass inputClass = TAltOODB::DeviceTypeToItemClass(StringVoltageType);
            TItems inputs(inputClass);
            for (const TCvR3300 *system : systems.Records())
                for (int stringNumber = 1; stringNumber <= StringsPerSystem; ++stringNumber) {
                    auto &input = static_cast<TDeviceInput &>(*inputs.Add(inputClass));
                    input.SetR3300ID(system->GetR3300ID());
                    input.SetMBStringNum(stringNumber);
                    input.SetMBNum(0);
                    input.SetDeviceLevel(2);
                    input.SetDeviceName(system->GetSiteName() + " string " + std::to_string(stringNumber));
                    input.SetDeviceType(std::to_string(StringVoltageType));
                    input.SetConnectionString(EncodeMBConnString(stringNumber, 0));
                    input.EndUpdate();
                }
            access->PutInstances(inputs);
        }
        FinalizeDBAccess();
        FDaemon.Start();
    }

    TScratchDatabase FDatabase{TScratchDatabase::TKind::Server};
    TServerDaemon FDaemon;
    int FMiddle = 0;
};

// The process's main connection goes to this benchmark's server while it
// runs and back to what it was after: other benchmarks keep theirs.
class TMainConnectionHere {
public:
    TMainConnectionHere() : FWasConnected(RPCConnected()) { ConnectMainRPCClient(TStoredSystems::Get().Options()); }
    ~TMainConnectionHere()
    {
        TCvR3300GuiMgr::FreeSingleton();
        if (FWasConnected) // only the client background's benchmarks have one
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

void BM_ControllerCacheFirstLoad(benchmark::State &state)
{
    TStoredSystems &stored = TStoredSystems::Get();
    const TMainConnectionHere main;
    for (auto _ : state) {
        auto cache = std::make_unique<TCvR3300GuiMgr>();
        state.PauseTiming();
        Check(cache->GetR3300s().Count() == SystemCount, "not every system loaded");
        Check(cache->GetStringName(stored.MiddleSystem(), StringsPerSystem) ==
                  cache->GetSiteName(stored.MiddleSystem()) + " string " + std::to_string(StringsPerSystem),
              "a string name is missing");
        cache.reset();
        state.ResumeTiming();
    }
    state.SetLabel("yardstick: BM_ControllerCacheBareCalls");
}
BENCHMARK(BM_ControllerCacheFirstLoad)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ControllerCacheBareCalls(benchmark::State &state)
{
    TStoredSystems::Get();
    const TMainConnectionHere main;
    for (auto _ : state) {
        TCvR3300s systems;
        TConnectionInfoes links;
        TStringDetails details;
        TCvServerModule calls = ServerCalls();
        calls.GetR3300s(systems);
        calls.GetConnectionInfos(links);
        calls.GetStringDetailsForMonitor(-2, details);
        state.PauseTiming();
        Check(details.Count() >= SystemCount * StringsPerSystem, "not every string detail arrived");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ControllerCacheBareCalls)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ControllerCacheR3300Updated(benchmark::State &state)
{
    // The picker follows the list's signals; at exit they must be off again,
    // for lists freed by the exit handlers would announce it to a gone bus.
    struct TSignalling {
        const bool Was = SignalSlotsEnabled();
        TSignalling() { SendSignalSlots(true); }
        ~TSignalling() { SendSignalSlots(Was); }
    } signalling;
    const int id = TStoredSystems::Get().MiddleSystem();
    const TMainConnectionHere main;
    TCvR3300GuiMgr &cache = TCvR3300GuiMgr::Singleton();
    TCvR3300Combobox picker;
    picker.SetSelectSiteListItem(true);
    picker.SetAutoUpdate(true);
    picker.SetR3300s(&cache.GetR3300s());
    picker.SetCurrentPrimaryKey(id);
    for (auto _ : state) {
        TCVLocalMessage::SendMessage("MLEVENT_R3300UPDATED", std::to_string(id));
        state.PauseTiming();
        Check(picker.Selected() == id && picker.count() == SystemCount + 1, "the picker lost the system");
        state.ResumeTiming();
    }
    state.SetLabel("yardstick: BM_ControllerBareUpdateAndRefill");
}
BENCHMARK(BM_ControllerCacheR3300Updated)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ControllerBareUpdateAndRefill(benchmark::State &state)
{
    const int id = TStoredSystems::Get().MiddleSystem();
    const TMainConnectionHere main;
    TCvR3300s systems;
    ServerCalls().GetR3300s(systems);
    QComboBox box;
    for (auto _ : state) {
        TCvServerModule calls = ServerCalls();
        const std::unique_ptr<TCvR3300> read = calls.GetR3300(id);
        TStringDetails details;
        calls.GetStringDetailsForMonitor(id, details);
        box.clear();
        for (const TCvR3300 *system : systems.Records())
            box.addItem(QString::fromStdString(system->GetSiteName()), system->GetR3300ID());
        box.setCurrentIndex(box.findData(id));
    }
}
BENCHMARK(BM_ControllerBareUpdateAndRefill)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
