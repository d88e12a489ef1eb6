// RPC_GET_DEVICE_INPUT_DETAILS_FOR_HEADERS, the call clients fetch samples
// with: 200,000 samples of 40 headers from the monitoring server program
// over TLS-SRP on loopback, from the call to the decoded list in the client.
// Beside it, its two parts measured alone in this process: the direct-SQL
// query that loads the samples from the same database (the yardstick), and
// the reply packet (records written, compressed, inflated and read back
// through memory), so that the figures show each part's share of the call.

#include "KroShare/uKroFrameworkClasses.h"
#include "bench/uBenchServer.h"
#include "bench/uBenchServices.h"
#include "bench/uStoredSamples.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/uModelClasses.h"
#include "protocol/uCvMemoryTransport.h"
#include "protocol/uCvParamReader.h"
#include "protocol/uCvParamWriter.h"
#include "protocol/uIndyCompression.h"
#include "server/engine/uAltOODB.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

namespace {

void CheckCount(const TDeviceInputDataDetails &samples)
{
    if (samples.Count() != SampleCount)
        throw std::runtime_error("not every sample came back");
}

void BM_DetailsForHeadersCall(benchmark::State &state)
{
    TBenchServer &server = TStoredSamples::Get().Server();
    const TIntegerList ids = HeaderIds();
    const auto call = [&] {
        TDeviceInputDataDetails samples;
        server.Client().Call(
            "RPC_GET_DEVICE_INPUT_DETAILS_FOR_HEADERS", [&](TCvParamWIndyCompression &w) { w.AddIntegers(ids); },
            [&](TCvParamRIndyCompression &r) { r.GetItems(samples); });
        CheckCount(samples);
    };
    call();
    server.Bytes().ReadBytes = 0;
    for (auto _ : state)
        call();
    state.SetItemsProcessed(state.iterations() * SampleCount);
    state.counters["reply_bytes"] =
        static_cast<double>(server.Bytes().ReadBytes) / static_cast<double>(state.iterations());
    state.SetLabel("yardstick: BM_DetailsForHeadersQuery");
}
BENCHMARK(BM_DetailsForHeadersCall)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_DetailsForHeadersQuery(benchmark::State &state)
{
    TStoredSamples::Get().ConnectDirectSql();
    const TIntegerList ids = HeaderIds();
    const TServerServices &services = BenchServices();
    TAltOODB alt(services);
    for (auto _ : state) {
        TDeviceInputDataDetails samples;
        alt.GetDeviceDataDetailsForHeaderIds(ids, samples);
        CheckCount(samples);
    }
    state.SetItemsProcessed(state.iterations() * SampleCount);
}
BENCHMARK(BM_DetailsForHeadersQuery)->UseRealTime()->Unit(benchmark::kMillisecond);

// What the server's writer and the client's reader do with the reply, on
// one thread through memory.
void BM_DetailsForHeadersPacket(benchmark::State &state)
{
    // The reader makes the records by their class names; with no database
    // of this process yet, nothing has registered them.
    RegisterFrameworkClasses();
    RegisterModelClasses();
    TDeviceInputDataDetails samples;
    FillSamples(samples);
    auto [serverEnd, clientEnd] = TCvMemoryTransport::CreatePair();
    TIndyCompression serverSide(*serverEnd), clientSide(*clientEnd);
    for (auto _ : state) {
        TCvParamWIndyCompression writer(serverSide, true);
        writer.AddItems(samples);
        writer.Commit();
        TCvParamRIndyCompression reader(clientSide);
        TDeviceInputDataDetails decoded;
        reader.GetItems(decoded);
        CheckCount(decoded);
        serverEnd->ClearWrites();
    }
    state.SetItemsProcessed(state.iterations() * SampleCount);
    state.SetLabel("yardstick: BM_DetailsForHeadersQuery");
}
BENCHMARK(BM_DetailsForHeadersPacket)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
