// The device-input store on the local server with 100 controllers of 300
// inputs each: how long a full reload takes, and what one copy of a
// string's inputs (the every-request path of real-time and alarm reads)
// and of a whole controller's costs.

#include "KroShare/uFbTransaction.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "model/inputs/uDeviceInput.h"
#include "model/sites/uCvR3300.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "server/engine/uAltOODB.h"
#include "server/engine/uDeviceInputControl.h"
#include "testing/uScratchDatabase.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int Controllers = 100;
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

// One database for every run of these benchmarks: filling it takes long.
// The item access is pointed at it only while it is filled, so that the
// other benchmarks' own databases are not disturbed.
class TDeviceInputDatabase {
public:
    static TDeviceInputDatabase &Instance()
    {
        static TDeviceInputDatabase database;
        return database;
    }

    // The direct-SQL path on this database for the life of the object.
    class TUse {
    public:
        TUse()
        {
            const TFbConnectionParams &params = Instance().FDatabase.Params();
            TAltOODBConnectionMgr::Singleton().Init(params.Database, params.User, params.Password);
        }
        ~TUse() { TAltOODBConnectionMgr::FreeSingleton(); }
        TUse(const TUse &) = delete;
        TUse &operator=(const TUse &) = delete;
    };

private:
    TDeviceInputDatabase() : FDatabase(TScratchDatabase::TKind::Server)
    {
        RegisterFrameworkClasses();
        RegisterModelClasses();
        const TFbConnectionParams &params = FDatabase.Params();
        InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, PersistedClasses());
        {
            TKroItemAccessLock access;
            for (int c = 1; c <= Controllers; ++c) {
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
    TDeviceInputControl store;
    for (auto _ : state)
        store.Reload();
    state.SetItemsProcessed(state.iterations() * Controllers * InputsPerController);
}

// Copies per second; items are the inputs copied.
void CopyBenchmark(benchmark::State &state, int stringNumber, int copied)
{
    TDeviceInputDatabase::Instance();
    TDeviceInputDatabase::TUse use;
    const TDeviceInputControl store;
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

} // namespace

BENCHMARK(BM_DeviceInputStoreReload)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DeviceInputStoreCopyOneString)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_DeviceInputStoreCopyOneController)->Unit(benchmark::kMicrosecond)->UseRealTime();
