// What the call side's layers (TCvServerModule's stubs on a
// TCvRemoteProcClientIndy) add to a call of the monitoring server program
// over TLS-SRP on loopback, each beside the same exchange on a bare
// TCvClientConnection of its own, the yardstick: RPC_SERVERVERSION (no
// packet, one text), RPC_TEST (1,000 records), RPC_GETDEVICEINPUTDETAILBYID
// of 200,000 samples by key, and the fresh logged-in connection that every
// plain stub off the window thread makes (connect, TLS-SRP handshake, login).

#include "KroShare/uIntegerList.h"
#include "bench/uBenchServer.h"
#include "bench/uStoredSamples.h"
#include "model/measurements/uDataPointWithLimit.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "protocol/uCvParamReader.h"
#include "protocol/uCvParamWriter.h"
#include "protocol/uCvRemoteProcClientIndy.h"
#include "protocol/uCvServerModule.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

using namespace kroshare;
using namespace model;
using namespace protocol;

namespace {

// One connection of each kind for the run, so that each benchmark times its
// calls and not its logins.
class TBenchConnections {
public:
    // The first call starts the shared server if need be and makes both logins. The call
    // benchmarks come here before their timed loop, so that cost falls on none of their figures,
    // whichever of them runs first.
    static TBenchConnections &Get()
    {
        // The constructor is private and std::make_unique could not reach it, so the object is
        // made with a plain new inside the class. The static is only a reference: ownership goes
        // to KeepForTheRun.
        static TBenchConnections &connections =
            KeepForTheRun(std::unique_ptr<TBenchConnections>(new TBenchConnections));
        return connections;
    }

    TCvClientConnection &Bare() { return *FBare; }
    TCvServerModule &Module() { return FModule; }

private:
    // FBare logs in before FModule, in the order of their declaration. If either throws, the
    // static in Get stays unset and the next call tries again.
    TBenchConnections()
        : FBare(TBenchServer::Get().LogIn()),
          FModule(TCvRemoteProcClientIndy::Create(TBenchServer::Get().CallSideOptions()))
    {
    }

    std::unique_ptr<TCvClientConnection> FBare;
    TCvServerModule FModule;
};

// Called inside the timed loop by both version benchmarks, so its small cost weighs equally on
// stub and yardstick.
void CheckVersion(const std::string &version)
{
    if (version.empty())
        throw std::runtime_error("the server named no version");
}

void BM_ServerVersionStub(benchmark::State &state)
{
    TCvServerModule &module = TBenchConnections::Get().Module();
    for (auto _ : state)
        CheckVersion(module.GetServerVersion());
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("yardstick: BM_ServerVersionBare");
}
// Wall time is what counts here: the calling thread spends part of each call waiting for the
// answer, which its CPU time would leave out.
BENCHMARK(BM_ServerVersionStub)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_ServerVersionBare(benchmark::State &state)
{
    TCvClientConnection &bare = TBenchConnections::Get().Bare();
    for (auto _ : state) {
        // Made anew in each pass, so a text left from an earlier call cannot satisfy the check.
        std::string version;
        bare.Call("RPC_SERVERVERSION", {}, [&](TCvParamRIndyCompression &r) { version = r.GetParam(); });
        CheckVersion(version);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ServerVersionBare)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_TestStub(benchmark::State &state)
{
    TCvServerModule &module = TBenchConnections::Get().Module();
    for (auto _ : state)
        module.Test();
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("yardstick: BM_TestBare");
}
BENCHMARK(BM_TestStub)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_TestBare(benchmark::State &state)
{
    TCvClientConnection &bare = TBenchConnections::Get().Bare();
    for (auto _ : state) {
        // A fresh list per pass keeps records from piling up across calls; building and freeing it
        // is part of the timed work.
        TDataPointWithLimits records;
        bare.Call(
            "RPC_TEST",
            [](TCvParamWIndyCompression &w) {
                w.AddInteger(1);
                w.AddInteger(2);
                w.AddInteger(3);
            },
            [&](TCvParamRIndyCompression &r) { r.GetItems(records); });
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TestBare)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The keys of the stored samples, as a client learns them: header by header.
const TIntegerList &DetailIds()
{
    // The lambda runs once, on the first call, and always over the bare connection, even when the
    // stub's benchmark asks first. An exception leaves the static unset, so a later call starts
    // over.
    static const TIntegerList &ids = []() -> const TIntegerList & {
        // Called for its effect alone: the samples have to be stored before their headers are
        // listed.
        TStoredSamples::Get();
        auto keys = std::make_unique<TIntegerList>();
        const TIntegerList headers = HeaderIds();
        // Each header's answer is read into the same list and the total is checked afterwards, so
        // with several headers this relies on GetIntegers adding to the list, not replacing it.
        for (int i = 0; i < headers.Count(); ++i)
            TBenchConnections::Get().Bare().Call(
                "RPC_GETDEVICEINPUTDETAILIDS", [&](TCvParamWIndyCompression &w) { w.AddInteger(headers.Get(i)); },
                [&](TCvParamRIndyCompression &r) { r.GetIntegers(*keys); });
        if (keys->Count() != SampleCount)
            throw std::runtime_error("the stored samples are not listed");
        return KeepForTheRun(std::move(keys));
    }();
    return ids;
}

// Compares the number of records only, not their contents.
void CheckSamples(const TDeviceInputDataDetails &samples)
{
    if (samples.Count() != SampleCount)
        throw std::runtime_error("not every sample came back");
}

void BM_DetailsByIdStub(benchmark::State &state)
{
    // Fetched before the loop, so storing the samples and listing their keys stays untimed.
    const TIntegerList &ids = DetailIds();
    TCvServerModule &module = TBenchConnections::Get().Module();
    for (auto _ : state) {
        TDeviceInputDataDetails samples;
        module.GetDeviceInputDataDetails(ids, samples);
        CheckSamples(samples);
    }
    // The rate is in samples, not calls: one pass over 200,000 samples counts as 200,000 items.
    state.SetItemsProcessed(state.iterations() * SampleCount);
    state.SetLabel("yardstick: BM_DetailsByIdBare");
}
// The fixed count stops the library from repeating so large a call to fill its minimum time; the
// figure therefore rests on a single pass.
BENCHMARK(BM_DetailsByIdStub)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DetailsByIdBare(benchmark::State &state)
{
    const TIntegerList &ids = DetailIds();
    TCvClientConnection &bare = TBenchConnections::Get().Bare();
    for (auto _ : state) {
        TDeviceInputDataDetails samples;
        bare.Call(
            "RPC_GETDEVICEINPUTDETAILBYID", [&](TCvParamWIndyCompression &w) { w.AddIntegers(ids); },
            [&](TCvParamRIndyCompression &r) { r.GetItems(samples); });
        CheckSamples(samples);
    }
    state.SetItemsProcessed(state.iterations() * SampleCount);
}
BENCHMARK(BM_DetailsByIdBare)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The connection a worker thread's plain stub opens, logs in and drops.
void BM_WorkerConnectionStub(benchmark::State &state)
{
    // Taken once outside the loop, which also keeps a first start of the server out of the timing.
    const TCvRemoteProcOptions options = TBenchServer::Get().CallSideOptions();
    for (auto _ : state)
        benchmark::DoNotOptimize(TCvRemoteProcClientIndy::Create(options));
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("yardstick: BM_WorkerConnectionBare");
}
BENCHMARK(BM_WorkerConnectionStub)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WorkerConnectionBare(benchmark::State &state)
{
    TBenchServer &server = TBenchServer::Get();
    // The connection is a temporary that ends with the statement, so each pass times the closing
    // as well as the login, as the stub's loop does.
    for (auto _ : state)
        benchmark::DoNotOptimize(server.LogIn());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WorkerConnectionBare)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
