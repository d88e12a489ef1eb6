// Samples per second written by the direct-SQL path's bulk insert to the
// local Firebird server, beside the prepared single-row inserts of
// bPersistence.cpp as the yardstick.

#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "server/engine/uAltOODB.h"
#include "testing/uRecordRoundTrip.h"

#include <benchmark/benchmark.h>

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
// table; the connection is made beforehand, the statement prepared in the
// timed save as a download's first save prepares it.
void BM_SaveDeviceInputDataDetails(benchmark::State &state)
{
    TStoredClassesDatabase database(TScratchDatabase::TKind::Server, PersistedClasses(), [] {
        RegisterFrameworkClasses();
        RegisterModelClasses();
    });
    { TKroItemAccessLock access; } // builds the schema
    const TFbConnectionParams &params = database.Database().Params();
    TAltOODBConnectionMgr::Singleton().Init("LOCALHOST:" + database.Database().FilePath().string(), params.User,
                                            params.Password);
    TDeviceInputDataDetails samples;
    FillSamples(samples);
    {
        TAltOODB alt;
        if (!alt.GetConnection())
            state.SkipWithError("no direct-SQL connection");
        for (auto _ : state)
            alt.SaveDeviceInputDataDetails(samples);
    }
    TAltOODBConnectionMgr::FreeSingleton();
    state.SetItemsProcessed(state.iterations() * SampleCount);
    state.SetLabel("yardstick: BM_RawPreparedInserts");
}

} // namespace

BENCHMARK(BM_SaveDeviceInputDataDetails)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
