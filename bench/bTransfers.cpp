// The client's file transfers against the server program on loopback
// TLS-SRP, for one 20 MiB file, each job run on one connection of its own
// (as a queue's worker runs it), in MB/s and calls per second:
//
// - TDownloadFileJob: the file fetched from the completed-exports folder
//   ("Exports") in parts of 4096 bytes into a part file that then replaces
//   the local copy.
// - TUploadFileJob: the file sent into the import folder in blocks of
//   524,289 bytes.
//
// Yardstick of both: the open one-integer call RPC_SITECONNSTATS_TIMEOUTCOUNT
// on the same connection, so that the cost of a transfer's call reads as a
// multiple of the cheapest call.
//
// Beside them, one pass of the import history's sync on a fresh manager
// (the 1000 histories of a pass fetched) against 50,000 stored histories on
// a server program of its own, over the main connection.

#include "KroShare/uKroClock.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroItemAccessPool.h"
#include "bench/uBenchApplication.h"
#include "bench/uBenchServer.h"
#include "bench/uRunFixtures.h"
#include "client/foundation/uUploadFileJob.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/views/uDownloadFileJob.h"
#include "client/views/uImportHistoryManager.h"
#include "model/jobs/uImportHistory.h"
#include "model/jobs/uImportJob.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "protocol/uCvParamReader.h"
#include "protocol/uCvParamWriter.h"
#include "protocol/uCvRemoteProcClientIndy.h"
#include "testing/uScratchDatabase.h"
#include "testing/uServerDaemon.h"
#include "testing/uStoredRecord.h"

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

using namespace kroshare;
using namespace model;
using namespace protocol;

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t FileSize = 20 * 1024 * 1024;
constexpr const char *FileName = "bench-transfer.zip";
// No controller has this key: the call touches nothing but a lookup.
constexpr int Controller = 987654;

void Check(bool condition, const char *what)
{
    if (!condition)
        throw std::runtime_error(what);
}

// The 20 MiB file, written once for the run both into the benchmark
// server's completed-exports folder and into a local folder to upload from,
// and the one connection the jobs and the yardstick share. The benchmark
// thread's only.
class TTransferWorld {
public:
    static TTransferWorld &Get()
    {
        static TTransferWorld &world = KeepForTheRun(std::unique_ptr<TTransferWorld>(new TTransferWorld));
        return world;
    }
    ~TTransferWorld()
    {
        std::error_code ignored;
        fs::remove_all(FFolder, ignored);
        fs::remove(ServerExport(), ignored);
    }
    TTransferWorld(const TTransferWorld &) = delete;
    TTransferWorld &operator=(const TTransferWorld &) = delete;

    const TCvRemoteProcClientPtr &Connection() const { return FConnection; }
    const fs::path &Local() const { return FLocal; }
    fs::path Downloaded() const { return FFolder / "downloaded.zip"; }
    // The server's copy of an upload, checked and removed after each.
    void CheckUploaded() const
    {
        const fs::path copy = TBenchServer::Get().Daemon().Home() / "Imports" / FLocal.filename();
        Check(static_cast<std::int64_t>(fs::file_size(copy)) == FileSize, "the server's copy is not the file");
        fs::remove(copy);
    }

private:
    TTransferWorld()
        : FFolder(fs::temp_directory_path() / ("velto-bench-transfers-" + std::to_string(getpid()))),
          FLocal(FFolder / FileName)
    {
        static_cast<void>(BenchApplication());
        std::string bytes(static_cast<std::size_t>(FileSize), '\0');
        std::mt19937 random(7);
        for (char &byte : bytes)
            byte = static_cast<char>(random());
        fs::create_directories(FFolder);
        std::ofstream(FLocal, std::ios::binary) << bytes;
        fs::create_directories(ServerExport().parent_path());
        std::ofstream(ServerExport(), std::ios::binary) << bytes;
        FConnection = TCvRemoteProcClientIndy::Create(TBenchServer::Get().CallSideOptions());
    }

    static fs::path ServerExport() { return TBenchServer::Get().Daemon().Home() / "Exports" / "Complete" / FileName; }

    const fs::path FFolder;
    const fs::path FLocal;
    TCvRemoteProcClientPtr FConnection;
};

// MB/s and calls per second of `callsPerFile` calls a file.
void SetTransferCounters(benchmark::State &state, std::int64_t callsPerFile)
{
    state.SetBytesProcessed(state.iterations() * FileSize);
    const auto files = static_cast<double>(state.iterations());
    state.counters["MB_per_s"] = benchmark::Counter(files * static_cast<double>(FileSize) / 1e6,
                                                    benchmark::Counter::kIsRate);
    state.counters["calls_per_s"] = benchmark::Counter(files * static_cast<double>(callsPerFile),
                                                       benchmark::Counter::kIsRate);
    state.counters["calls_per_file"] = static_cast<double>(callsPerFile);
}

void BM_TransferDownloadJob(benchmark::State &state)
{
    TTransferWorld &world = TTransferWorld::Get();
    for (auto _ : state) {
        TDownloadFileJob job(&world);
        job.SetConnection(world.Connection());
        job.SetSourceLocation("Exports");
        job.SetSourceFilename(FileName);
        job.SetDestinationFilename(world.Downloaded().string());
        job.Execute();
        state.PauseTiming();
        Check(static_cast<std::int64_t>(fs::file_size(world.Downloaded())) == FileSize, "the download is incomplete");
        fs::remove(world.Downloaded());
        state.ResumeTiming();
    }
    // The size, then the parts.
    const auto parts = static_cast<std::int64_t>((FileSize + TDownloadFileJob::PartSize - 1) / TDownloadFileJob::PartSize);
    SetTransferCounters(state, 1 + parts);
    state.SetLabel("yardstick: BM_TransferOneIntegerCall");
}
BENCHMARK(BM_TransferDownloadJob)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TransferUploadJob(benchmark::State &state)
{
    TTransferWorld &world = TTransferWorld::Get();
    for (auto _ : state) {
        TUploadFileJob job(&world);
        job.SetConnection(world.Connection());
        job.SetFileName(world.Local().string());
        job.Execute();
        state.PauseTiming();
        Check(!job.Failed(), "the server refused a block");
        world.CheckUploaded();
        state.ResumeTiming();
    }
    const auto blocks = static_cast<std::int64_t>((FileSize + TUploadFileJob::BlockSize - 1) / TUploadFileJob::BlockSize);
    SetTransferCounters(state, blocks);
    state.SetLabel("yardstick: BM_TransferOneIntegerCall");
}
BENCHMARK(BM_TransferUploadJob)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TransferOneIntegerCall(benchmark::State &state)
{
    const TCvRemoteProcClientPtr &connection = TTransferWorld::Get().Connection();
    const auto call = [&] {
        connection->Call(
            "RPC_SITECONNSTATS_TIMEOUTCOUNT", [](TCvParamWIndyCompression &w) { w.AddInteger(Controller); },
            [](TCvParamRIndyCompression &r) { r.GetInteger(); });
    };
    call();
    for (auto _ : state)
        call();
    state.SetItemsProcessed(state.iterations());
    state.counters["calls_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TransferOneIntegerCall)->UseRealTime()->Unit(benchmark::kMicrosecond);

constexpr int StoredHistories = 50'000;

// A server program of its own whose database holds the histories, seeded
// through the item layer before the program starts. Made once for the run;
// the benchmark thread's only.
class TStoredHistories {
public:
    static TStoredHistories &Get()
    {
        static TStoredHistories &stored = KeepForTheRun(std::unique_ptr<TStoredHistories>(new TStoredHistories));
        return stored;
    }

    TCvRemoteProcOptions Options() const { return GlobalCallSideOptions(FDaemon); }

private:
    TStoredHistories() : FDaemon(FDatabase, QuietDaemonOptions())
    {
        static_cast<void>(BenchApplication());
        FDaemon.Start(); // builds and seeds the database
        FDaemon.Stop();
        RegisterFrameworkClasses();
        RegisterModelClasses();
        const TFbConnectionParams &params = FDatabase.Params();
        InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, PersistedClasses());
        const TDateTime day = Now();
        {
            TKroItemAccessLock access;
            access->StartTransaction();
            for (int i = 0; i < StoredHistories; ++i) {
                auto history = TImportHistory::Create();
                history->SetBaseFileName("file-" + std::to_string(i) + ".zip");
                history->SetRequestTime(day);
                history->SetEndTime(day);
                history->SetState(ijsComplete);
                history->SetSitename("North");
                history->EndUpdate();
                access->PutInstance(*history);
            }
            access->CommitAndEnd();
        }
        FinalizeDBAccess();
        FDaemon.Start();
    }

    TScratchDatabase FDatabase{TScratchDatabase::TKind::Server};
    TServerDaemon FDaemon;
};

void BM_TransferHistorySyncPass(benchmark::State &state)
{
    TStoredHistories &stored = TStoredHistories::Get();
    const bool wasConnected = RPCConnected();
    ConnectMainRPCClient(stored.Options());
    for (auto _ : state) {
        TImportHistoryManager manager;
        manager.SyncHistoryList();
        state.PauseTiming();
        Check(manager.ImportHistories().Count() == TImportHistoryManager::MaxNewPerPass, "the pass fetched too few");
        state.ResumeTiming();
    }
    if (wasConnected)
        ConnectMainRPCClient(TBenchServer::Get().CallSideOptions());
    else
        DisconnectRPC();
    state.counters["stored"] = StoredHistories;
    state.counters["fetched"] = TImportHistoryManager::MaxNewPerPass;
    state.SetLabel("yardstick: BM_TransferOneIntegerCall");
}
BENCHMARK(BM_TransferHistorySyncPass)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
