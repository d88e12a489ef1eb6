#pragma once

// 200,000 samples of 40 headers in the benchmark server's database, stored
// once for the run by this process's direct-SQL path: what the benchmarks of
// the calls that fetch samples read.

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroDateTime.h"
#include "bench/uBenchServer.h"
#include "bench/uBenchServices.h"
#include "bench/uRunFixtures.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "server/engine/uAltOODB.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <memory>

using namespace kroshare;
using namespace model;
using namespace server;

constexpr int HeaderCount = 40;
constexpr int SamplesPerHeader = 5000;
constexpr int SampleCount = HeaderCount * SamplesPerHeader;

// The header keys the samples belong to; the query reads only the samples,
// so no header record is needed.
inline TIntegerList HeaderIds()
{
    TIntegerList ids;
    for (int id = 1; id <= HeaderCount; ++id)
        ids.Add(id);
    return ids;
}

// A download's samples, ten seconds apart.
inline void FillSamples(TDeviceInputDataDetails &samples)
{
    const TDateTime start = EncodeDateTime(2026, 3, 14, 0, 0, 0, 0);
    for (int i = 0; i < SampleCount; ++i) {
        TDeviceInputDataDetail &sample = *samples.Add();
        sample.SetValue(13.5F + static_cast<float>(i % 100) / 100.0F);
        sample.SetRecordedTime(start + (i % SamplesPerHeader) * 10 * OneSecond);
        sample.SetDeviceInputDataHeaderID(1 + i / SamplesPerHeader);
        sample.EndUpdate();
    }
}

// The server's database holding the samples, and this process's direct-SQL
// connection to it; made once for the run.
class TStoredSamples {
public:
    static TStoredSamples &Get()
    {
        static TStoredSamples &stored = KeepForTheRun(std::unique_ptr<TStoredSamples>(new TStoredSamples));
        return stored;
    }

    TBenchServer &Server() { return FServer; }

    // Another benchmark of the run may have pointed this process's direct-SQL
    // path elsewhere.
    void ConnectDirectSql()
    {
        const TScratchDatabase &database = FServer.Database();
        BenchServices().Database().Init("LOCALHOST:" + database.FilePath().string(),
                                        database.Params().User, database.Params().Password);
    }

private:
    TStoredSamples() : FServer(TBenchServer::Get())
    {
        ConnectDirectSql();
        TDeviceInputDataDetails samples;
        FillSamples(samples);
        const TServerServices &services = BenchServices();
        TAltOODB(services).SaveDeviceInputDataDetails(samples);
    }

    TBenchServer &FServer;
};
