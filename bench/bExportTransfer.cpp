// The client's automatic export download against the server program on
// loopback TLS, in MB/s, for one 20 MB export file:
//
// - The export manager's download: one piece request a job on its queue's
//   connection, each piece back through the window thread and onto the
//   part file, which replaces the export file once complete; the job's
//   state saved before and after. Yardstick: a plain loop of
//   DownloadFileByName calls on one connection, the pieces kept nowhere.

#include "KroShare/uKroClock.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uKroSystem.h"
#include "bench/uBenchApplication.h"
#include "bench/uBenchServer.h"
#include "bench/uRunFixtures.h"
#include "client/foundation/uClientExportManager.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "model/jobs/uExportJob.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "protocol/uCvServerModule.h"
#include "testing/uScratchDatabase.h"
#include "testing/uServerDaemon.h"
#include "testing/uStoredRecord.h"

#include <QCoreApplication>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

using namespace kroshare;
using namespace model;
using namespace protocol;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::int64_t FileSize = 20 * 1024 * 1024;
constexpr const char *FileName = "bench-export.zip";

void Check(bool condition, const char *what)
{
    if (!condition)
        throw std::runtime_error(what);
}

// A server program of its own whose database holds one export job of the
// file, already downloaded (so that nothing fetches it unasked), and its
// 20 MB file in Exports/Complete. Made once for the run; the benchmark
// thread's only.
class TStoredExport {
public:
    static TStoredExport &Get()
    {
        static TStoredExport &stored = KeepForTheRun(std::unique_ptr<TStoredExport>(new TStoredExport));
        return stored;
    }

    TCvRemoteProcOptions Options() const { return GlobalCallSideOptions(FDaemon); }
    int Job() const { return FJob; }
    std::string ServerPath() const { return (Complete() / FileName).string(); }

private:
    TStoredExport() : FDaemon(FDatabase, QuietDaemonOptions())
    {
        static_cast<void>(BenchApplication());
        FDaemon.Start(); // builds and seeds the database
        FDaemon.Stop();
        {
            std::string bytes(static_cast<std::size_t>(FileSize), '\0');
            std::mt19937 random(7);
            for (char &byte : bytes)
                byte = static_cast<char>(random());
            fs::create_directories(Complete());
            std::ofstream(Complete() / FileName, std::ios::binary) << bytes;
        }
        RegisterFrameworkClasses();
        RegisterModelClasses();
        const TFbConnectionParams &params = FDatabase.Params();
        InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, PersistedClasses());
        FJob = Stored<TExportJob>([&](TExportJob &job) {
            job.SetUserName("BENCH");
            job.SetState(ejsDownloaded);
            job.SetRequestTime(Now());
            job.SetFilename(ServerPath());
            job.SetFilesCount(1);
            job.SetFileNameList(FileName);
        });
        FinalizeDBAccess();
        FDaemon.Start();
    }

    fs::path Complete() const { return FDaemon.Home() / "Exports" / "Complete"; }

    TScratchDatabase FDatabase{TScratchDatabase::TKind::Server};
    TServerDaemon FDaemon;
    int FJob = 0;
};

// While a benchmark runs: the process's main connection to this
// benchmark's server, and the documents folder in a temporary folder, so
// that the downloads stay out of the account's own. Both go back after.
class TExportClientHere {
public:
    TExportClientHere() : FWasConnected(RPCConnected())
    {
        std::string pattern = (fs::temp_directory_path() / "velto-bench-exports-XXXXXX").string();
        Check(mkdtemp(pattern.data()) != nullptr, "no temporary documents folder");
        FDocuments = pattern;
        SetFolderDocumentOverride(FDocuments.string());
        ConnectMainRPCClient(TStoredExport::Get().Options());
        FWake.start(100);
    }
    ~TExportClientHere()
    {
        TClientExportManager::CloseSingleton();
        if (FWasConnected)
            ConnectMainRPCClient(TBenchServer::Get().CallSideOptions());
        else
            DisconnectRPC();
        SetFolderDocumentOverride("");
        std::error_code ignored;
        fs::remove_all(FDocuments, ignored);
    }
    TExportClientHere(const TExportClientHere &) = delete;
    TExportClientHere &operator=(const TExportClientHere &) = delete;

private:
    const bool FWasConnected;
    fs::path FDocuments;
    // Ends a wait for events now and then, so that a deadline is seen.
    QTimer FWake;
};

void BM_ExportTransferManager(benchmark::State &state)
{
    TStoredExport &stored = TStoredExport::Get();
    const TExportClientHere client;
    TClientExportManager &manager = TClientExportManager::Singleton();
    manager.SetUsername("BENCH");
    const fs::path local = fs::path(manager.Directory()) / FileName;
    for (auto _ : state) {
        Check(manager.DownloadExportFile(stored.Job()), "the download did not start");
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        while (manager.ProcessingDownload()) {
            Check(std::chrono::steady_clock::now() < deadline, "the download did not end");
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        state.PauseTiming();
        Check(manager.TotalDownloadFinished(), "the download failed");
        Check(static_cast<std::int64_t>(fs::file_size(local)) == FileSize, "the file is incomplete");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * FileSize);
    state.SetLabel("yardstick: BM_ExportTransferBareCalls");
}
BENCHMARK(BM_ExportTransferManager)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ExportTransferBareCalls(benchmark::State &state)
{
    TStoredExport &stored = TStoredExport::Get();
    const TExportClientHere client;
    TCvServerModule calls(GetNewRPCClient());
    const std::string path = stored.ServerPath();
    for (auto _ : state) {
        int size = 0;
        int position = 0;
        std::int64_t received = 0;
        for (bool last = false; !last;) {
            TCvServerModule::TFilePiece piece = calls.DownloadFileByName(path, size, position);
            received += static_cast<std::int64_t>(piece.Data.size());
            last = piece.Last;
        }
        state.PauseTiming();
        Check(received == FileSize, "the file is incomplete");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * FileSize);
}
BENCHMARK(BM_ExportTransferBareCalls)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
