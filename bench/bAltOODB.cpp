// Samples per second written by the direct-SQL path's bulk insert to the
// local Firebird server, on a bare table and on one with the indexes of the
// server's shipped index profile, beside the prepared single-row inserts of
// bPersistence.cpp as the yardstick.

#include "bench/uReportBench.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "bench/uBenchServices.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "server/engine/uAltOODB.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uRecordRoundTrip.h"

#include <benchmark/benchmark.h>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

constexpr int SampleCount = 200000;

// One download's worth of samples many times over: 500 samples a header.
void FillSamples(TDeviceInputDataDetails &samples)
{
    const TDateTime start = EncodeDateTime(2026, 3, 14, 0, 0, 0, 0);
    for (int i = 0; i < SampleCount; ++i) {
        TDeviceInputDataDetail &sample = *samples.Add();
        sample.SetValue(13.5F + static_cast<float>(i % 100) / 100.0F);
        sample.SetRecordedTime(start + (i % 500) * 10 * OneSecond);
        sample.SetDeviceInputDataHeaderID(1 + i / 500);
        sample.EndUpdate();
    }
}

// A fresh database for each repetition, so every save starts on an empty
// table (with the shipped profile's indexes on it when `indexed`); the
// connection is made beforehand, the statement prepared in the timed save
// as a download's first save prepares it.
void SaveDeviceInputDataDetails(benchmark::State &state, bool indexed)
{
    TStoredClassesDatabase database(TScratchDatabase::TKind::Server, PersistedClasses(), [] {
        RegisterFrameworkClasses();
        RegisterModelClasses();
    });
    { TKroItemAccessLock access; } // builds the schema
    if (indexed)
        AddShippedIndexes({&TDeviceInputDataDetail::StaticClass()});
    const TFbConnectionParams &params = database.Database().Params();
    BenchServices().Database().Init("LOCALHOST:" + database.Database().FilePath().string(), params.User,
                                    params.Password);
    TDeviceInputDataDetails samples;
    FillSamples(samples);
    {
        const TServerServices &services = BenchServices();
        TAltOODB alt(services);
        if (!alt.GetConnection())
            state.SkipWithError("no direct-SQL connection");
        for (auto _ : state)
            alt.SaveDeviceInputDataDetails(samples);
    }
    BenchServices().CloseDatabase();
    state.SetItemsProcessed(state.iterations() * SampleCount);
    state.SetLabel("yardstick: BM_RawPreparedInserts");
}

void BM_SaveDeviceInputDataDetails(benchmark::State &state) { SaveDeviceInputDataDetails(state, false); }

void BM_SaveDeviceInputDataDetailsIndexed(benchmark::State &state) { SaveDeviceInputDataDetails(state, true); }

} // namespace

BENCHMARK(BM_SaveDeviceInputDataDetails)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SaveDeviceInputDataDetailsIndexed)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
