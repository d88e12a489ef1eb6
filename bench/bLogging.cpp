// Log calls per second from several threads: the caller only formats and
// queues, the writer thread appends to the file.

#include "KroShare/uKrLoggingThread.h"
#include "KroShare/uKroLog.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <unistd.h>

using namespace kroshare;

namespace {

// One writer serves all threads of a run and lives from Setup to Teardown. StartWriter configures
// and starts it, the benchmark threads call KroLog, and StopWriter destroys it and deletes its
// folder.
std::unique_ptr<TKrLoggingThread> Writer;

void StartWriter(const benchmark::State &state)
{
    if (state.thread_index() != 0)
        return;
    // The process ID keeps benchmarks running at the same time in separate folders.
    const auto folder = std::filesystem::temp_directory_path() / ("velto-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    Writer = std::make_unique<TKrLoggingThread>();
    Writer->SetLogFileType(lftSingleFile);
    Writer->SetLogFolder(folder.string());
    Writer->SetApplicationName("bench");
    Writer->Start();
}

void StopWriter(const benchmark::State &state)
{
    if (state.thread_index() != 0)
        return;
    // The name is copied first because reset destroys its owner, and the writer must be gone
    // before its folder is deleted.
    const std::string folder = Writer->LogFolder();
    Writer.reset();
    std::filesystem::remove_all(folder);
}

void BM_KroLog(benchmark::State &state)
{
    for (auto _ : state)
        KroLog("Read 125 registers from R3300ID=42 in 37 ms", kltNormal);
    // Each thread reports its own calls; the library adds them up.
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_KroLog)->Threads(1)->Threads(8)->Setup(StartWriter)->Teardown(StopWriter)->UseRealTime();
