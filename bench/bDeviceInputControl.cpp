// The device-input store on the local server with 100 controllers of 300
// inputs each: how long a full reload takes, and what one copy of a
// string's inputs (the every-request path of real-time and alarm reads)
// and of a whole controller's costs. With 1,000 controllers: what the store
// pays after one controller's inputs were saved past it (a new site's),
// reading that controller again against the full reload it replaced.

#include "KroShare/uFbTransaction.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "bench/uBenchServices.h"
#include "bench/uRunFixtures.h"
#include "model/inputs/uDeviceInput.h"
#include "model/sites/uCvR3300.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "server/engine/uAltOODB.h"
#include "server/engine/uDeviceInputControl.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uScratchDatabase.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

constexpr int Controllers = 100;
constexpr int FleetControllers = 1000;
constexpr int StringsPerController = 4;
constexpr int BlocksPerString = 24;
// Per string: string voltage, current and ambient temperature, then block
// voltage, ohmic value and post temperature per monoblock: 75 inputs.
constexpr int InputsPerString = 3 + 3 * BlocksPerString;
constexpr int InputsPerController = StringsPerController * InputsPerString;
static_assert(InputsPerController == 300);

void AddInput(TDeviceInputs &inputs, int controller, int string, int block, int level, int type, int shid)
{
    TDeviceInput *input = inputs.Add(TAltOODB::DeviceTypeToItemClass(type));
    input->SetR3300ID(controller);
    input->SetMBStringNum(string);
    input->SetMBNum(block);
    input->SetDeviceLevel(level);
    input->SetDeviceType(std::to_string(type));
    input->SetScopeHierarchyId(shid);
    input->SetConnectionString(block == 0 ? EncodeConnString(string) : EncodeMBConnString(string, block));
    input->SetDeviceName("String " + std::to_string(string) + " input " + std::to_string(block));
    input->EndUpdate();
}

// One database of each size for every run of these benchmarks: filling it
// takes long. The item access is pointed at it only while it is filled, so
// that the other benchmarks' own databases are not disturbed.
class TDeviceInputDatabase {
public:
    static TDeviceInputDatabase &Instance(int controllers = Controllers)
    {
        static auto &databases = KeepForTheRun(std::make_unique<std::map<int, std::unique_ptr<TDeviceInputDatabase>>>());
        std::unique_ptr<TDeviceInputDatabase> &database = databases[controllers];
        if (!database)
            database.reset(new TDeviceInputDatabase(controllers));
        return *database;
    }

    // The direct-SQL path on the database of that size for the life of the
    // object.
    class TUse {
    public:
        explicit TUse(int controllers = Controllers)
        {
            const TFbConnectionParams &params = Instance(controllers).FDatabase.Params();
            BenchServices().Database().Init(params.Database, params.User, params.Password);
        }
        ~TUse() { BenchServices().CloseDatabase(); }
        TUse(const TUse &) = delete;
        TUse &operator=(const TUse &) = delete;
    };

private:
    explicit TDeviceInputDatabase(int controllers) : FDatabase(TScratchDatabase::TKind::Server)
    {
        RegisterFrameworkClasses();
        RegisterModelClasses();
        const TFbConnectionParams &params = FDatabase.Params();
        InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, PersistedClasses());
        {
            TKroItemAccessLock access;
            for (int c = 1; c <= controllers; ++c) {
                auto controller = TCvR3300::Create();
                controller->SetR3300ID(c);
                controller->EndUpdate();
                access->PutInstance(*controller);
                TDeviceInputs inputs;
                int shid = 0;
                for (int s = 1; s <= StringsPerController; ++s) {
                    ++shid;
                    for (const int type : {3, 4, 2})
                        AddInput(inputs, c, s, 0, 2, type, shid);
                    for (int b = 1; b <= BlocksPerString; ++b) {
                        ++shid;
                        for (const int type : {1, 5, 7})
                            AddInput(inputs, c, s, b, 3, type, shid);
                    }
                }
                access->PutInstances(inputs);
            }
        }
        FinalizeDBAccess();
        // The indexes the shipped index profile gives the inputs' table.
        TFbAttachment attachment = TFbAttachment::Attach(params);
        TFbTransaction ddl(attachment);
        ddl.ExecuteImmediate("CREATE INDEX IDX_BENCH_C_12_1 ON C_12 (C_12_F1)");
        ddl.ExecuteImmediate("CREATE INDEX IDX_BENCH_C_12_2 ON C_12 (C_12_F1, C_12_F8, C_12_F9)");
        ddl.Commit();
    }

    TScratchDatabase FDatabase;
};

void BM_DeviceInputStoreReload(benchmark::State &state)
{
    TDeviceInputDatabase::Instance();
    TDeviceInputDatabase::TUse use;
    const TServerServices &services = BenchServices();
    TDeviceInputControl store(services);
    for (auto _ : state)
        store.Reload();
    state.SetItemsProcessed(state.iterations() * Controllers * InputsPerController);
}

// Copies per second; items are the inputs copied.
void CopyBenchmark(benchmark::State &state, int stringNumber, int copied)
{
    TDeviceInputDatabase::Instance();
    TDeviceInputDatabase::TUse use;
    const TServerServices &services = BenchServices();
    const TDeviceInputControl store(services);
    int controller = 0;
    for (auto _ : state) {
        TDeviceInputs inputs;
        store.GetDeviceInputsForMBString(controller % Controllers + 1, stringNumber, inputs);
        ++controller;
        if (inputs.Count() != copied)
            state.SkipWithError("wrong number of inputs copied");
    }
    state.SetItemsProcessed(state.iterations() * copied);
}

void BM_DeviceInputStoreCopyOneString(benchmark::State &state)
{
    CopyBenchmark(state, 2, InputsPerString);
}

void BM_DeviceInputStoreCopyOneController(benchmark::State &state)
{
    CopyBenchmark(state, -2, InputsPerController);
}

void BM_DeviceInputStoreReloadAt1000(benchmark::State &state)
{
    TDeviceInputDatabase::Instance(FleetControllers);
    TDeviceInputDatabase::TUse use(FleetControllers);
    const TServerServices &services = BenchServices();
    TDeviceInputControl store(services);
    for (auto _ : state)
        store.Reload();
}

// What a new site's inputs cost the store once saved: one controller's
// inputs read again, at 1,000 controllers.
void BM_DeviceInputStoreReloadOneControllerAt1000(benchmark::State &state)
{
    TDeviceInputDatabase::Instance(FleetControllers);
    TDeviceInputDatabase::TUse use(FleetControllers);
    const TServerServices &services = BenchServices();
    TDeviceInputControl store(services);
    int controller = 0;
    for (auto _ : state) {
        const int monitorId = controller++ % FleetControllers + 1;
        store.ReloadR3300(monitorId);
        state.PauseTiming();
        TIntegerList ids;
        store.GetDeviceInputIDsForR3300(monitorId, ids);
        if (ids.Count() != InputsPerController)
            state.SkipWithError("wrong number of inputs read");
        state.ResumeTiming();
    }
    state.SetLabel("yardstick: BM_DeviceInputStoreReloadAt1000");
}

} // namespace

BENCHMARK(BM_DeviceInputStoreReloadAt1000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DeviceInputStoreReloadOneControllerAt1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeviceInputStoreReload)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DeviceInputStoreCopyOneString)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_DeviceInputStoreCopyOneController)->Unit(benchmark::kMicrosecond)->UseRealTime();
