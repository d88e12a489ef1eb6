// The upload of an import file into the server's import folder, from the
// window thread (the benchmark's thread, running Qt's events) to the server
// program on loopback TLS, for a 20 MB file in blocks of 524,289 bytes:
//
// - Through the import manager: the job stored, its upload job queued and
//   run on the manager's worker, each block's progress stored on the job,
//   until the job is stored as uploaded.
// - The upload job alone on a queue of its own, without callbacks: the
//   blocks read and sent, and the job handed back to the window thread.
//
// Yardstick of both: a plain loop of UploadFileByName calls on one
// connection, reading the same blocks from the same file.

#include "KroShare/uKroDateTime.h"
#include "bench/uBenchApplication.h"
#include "bench/uBenchServer.h"
#include "bench/uRunFixtures.h"
#include "client/foundation/uClientImportManager.h"
#include "client/foundation/uClientMonitorQueue.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uUploadFileJob.h"
#include "model/jobs/uImportJob.h"
#include "protocol/uCvRemoteProcClientIndy.h"
#include "protocol/uCvServerModule.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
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

constexpr std::size_t FileSize = 20'000'000;

// The file to upload, written once for the run, and the window thread's
// main connection to the benchmark server, which the queues clone. The
// benchmark thread's only.
class TUploadFixture {
public:
    static TUploadFixture &Get()
    {
        static TUploadFixture &fixture = KeepForTheRun(std::unique_ptr<TUploadFixture>(new TUploadFixture));
        return fixture;
    }
    ~TUploadFixture()
    {
        TClientImportManager::CloseSingleton();
        if (!FWasConnected)
            DisconnectRPC();
        std::error_code ignored;
        fs::remove_all(FFolder, ignored);
    }
    TUploadFixture(const TUploadFixture &) = delete;
    TUploadFixture &operator=(const TUploadFixture &) = delete;

    const fs::path &File() const { return FFile; }
    // The server's copy, as large as the file once an upload ended.
    fs::path ServerCopy() const { return TBenchServer::Get().Daemon().Home() / "Imports" / FFile.filename(); }
    void CheckCopy() const
    {
        if (fs::file_size(ServerCopy()) != FileSize)
            throw std::runtime_error("the server's copy is not the file");
        fs::remove(ServerCopy());
    }

private:
    TUploadFixture()
        : FFolder(fs::temp_directory_path() / ("velto-bench-upload-" + std::to_string(getpid()))),
          FFile(FFolder / "site-upload.zip"), FWasConnected(RPCConnected())
    {
        static_cast<void>(BenchApplication());
        fs::create_directories(FFolder);
        std::mt19937 random(7);
        std::string bytes(FileSize, '\0');
        for (char &byte : bytes)
            byte = static_cast<char>(random());
        std::ofstream(FFile, std::ios::binary) << bytes;
        // Only the client background's benchmarks keep one, to the same server.
        if (!FWasConnected)
            ConnectMainRPCClient(TBenchServer::Get().CallSideOptions());
    }

    const fs::path FFolder;
    const fs::path FFile;
    const bool FWasConnected;
};

void ProcessEventsUntil(const std::function<bool()> &condition, const char *what)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error(std::string("the window thread waited in vain for ") + what);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
}

void BM_ImportUploadManager(benchmark::State &state)
{
    TUploadFixture &fixture = TUploadFixture::Get();
    TClientImportManager &imports = TClientImportManager::Singleton();
    for (auto _ : state) {
        auto job = TImportJob::Create();
        job->SetDescription("bench upload");
        job->SetFileName(fixture.File().string());
        job->SetR3300ID(-1);
        job->EndUpdate();
        imports.GenerateImport(*job);
        const int key = job->GetImportJobID();
        ProcessEventsUntil(
            [&] {
                imports.GetImportJob(key, *job);
                if (job->GetState() == ijsFailed)
                    throw std::runtime_error("the upload failed: " + job->GetReason());
                return job->GetState() == ijsUploaded;
            },
            "the uploaded job");
        state.PauseTiming();
        fixture.CheckCopy();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(FileSize));
    state.SetLabel("yardstick: BM_ImportUploadBareCalls");
}
BENCHMARK(BM_ImportUploadManager)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ImportUploadJob(benchmark::State &state)
{
    TUploadFixture &fixture = TUploadFixture::Get();
    TClientMonitorQueue queue;
    bool delivered = false;
    queue.RegisterClient(&fixture, [&](TJob &) { delivered = true; });
    for (auto _ : state) {
        delivered = false;
        auto upload = std::make_unique<TUploadFileJob>(&fixture);
        upload->SetFileName(fixture.File().string());
        queue.Push(upload.release());
        ProcessEventsUntil([&] { return delivered; }, "the upload job");
        state.PauseTiming();
        fixture.CheckCopy();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(FileSize));
    state.SetLabel("yardstick: BM_ImportUploadBareCalls");
}
BENCHMARK(BM_ImportUploadJob)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ImportUploadBareCalls(benchmark::State &state)
{
    TUploadFixture &fixture = TUploadFixture::Get();
    TCvServerModule calls(TCvRemoteProcClientIndy::Create(TBenchServer::Get().CallSideOptions()));
    std::string block(TUploadFileJob::BlockSize, '\0');
    for (auto _ : state) {
        std::ifstream file(fixture.File(), std::ios::binary);
        bool append = false;
        while (file.read(block.data(), static_cast<std::streamsize>(block.size())) || file.gcount() > 0) {
            calls.UploadFileByName(fixture.File().string(),
                                   std::string_view(block.data(), static_cast<std::size_t>(file.gcount())),
                                   TCvServerModule::UploadToImport, append);
            append = true;
        }
        state.PauseTiming();
        fixture.CheckCopy();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(FileSize));
}
BENCHMARK(BM_ImportUploadBareCalls)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
