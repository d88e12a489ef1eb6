// The direct-data producer packing one controller folder of 2,500 files into
// 7z and into zip archives (1,000 files each), beside copying the same
// 2,500 files once.
#include "services/uCvCSVLog.h"
#include "services/uEmailConfiguration.h"
#include "emaildispatcher/uThreadDirectDataEmails.h"
#include "testing/uTestSupport.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <thread>

using namespace emaildispatcher;

namespace {

namespace fs = std::filesystem;

constexpr int Files = 2500;

// The extensions cycle with n % 3, so n0.xml, n1.csv, n2.dat and n3.xml follow each other, and
// 2,500 files make 834 .xml, 833 .csv and 833 .dat. Each text starts with the file's own number,
// so no two files are alike.
void DropFiles(const fs::path &folder)
{
    fs::create_directories(folder);
    static const char *const Extensions[] = {".xml", ".csv", ".dat"};
    const std::string content(2048, 'x');
    for (int n = 0; n < Files; ++n)
        WriteWholeFile(folder / ("n" + std::to_string(n) + Extensions[n % 3]), std::to_string(n) + content);
}

void PackOnce(benchmark::State &state, const std::string &format)
{
    TTempFolder base;
    TEmailConfiguration configuration(base.Path().string());
    configuration.DirectExportsDrop = base.File("Drop");
    configuration.DirectExportsZip = base.File("Zip");
    configuration.Format = format;
    // 2,500 does not divide by 1,000: two full archives take 2,000 files and 500 are left over for
    // a smaller one.
    configuration.FilesPerZip = 1000;
    // Without an address the archives are deleted once written.
    configuration.ExportEmail.clear();
    TCvCSVLog log;
    log.SetFilename(base.File("CvEmailDispatcher.log"));
    const fs::path folder = base / "Drop/Site1";
    for (auto _ : state) {
        state.PauseTiming();
        // The last iteration left this folder empty, so it is filled again while the clock stands
        // still.
        DropFiles(folder);
        TDirectDataEmailsOptions options;
        options.OutboxFolder = base.File("Outbox");
        options.CounterFile = base.File("EmailIds.txt");
        options.Pass = std::chrono::milliseconds(1);
        options.FolderPause = std::chrono::milliseconds(0);
        state.ResumeTiming();
        // Made after ResumeTiming and destroyed at the end of the loop body, so starting and
        // stopping the producer both count in the measured time.
        TThreadDirectDataEmails producer(options, configuration, log);
        // An empty folder is the sign that the work is done. The folder itself has to stay,
        // because is_empty throws on a missing path.
        while (!fs::is_empty(folder))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void BM_DirectDataPack7z(benchmark::State &state)
{
    PackOnce(state, "7z");
    state.SetLabel("yardstick: BM_CopyDirectDataFiles");
}
BENCHMARK(BM_DirectDataPack7z)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_DirectDataPackZip(benchmark::State &state)
{
    PackOnce(state, "zip");
    state.SetLabel("yardstick: BM_CopyDirectDataFiles");
}
BENCHMARK(BM_DirectDataPackZip)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_CopyDirectDataFiles(benchmark::State &state)
{
    TTempFolder base;
    DropFiles(base / "Site1");
    for (auto _ : state) {
        // fs::copy without options fails on files that already exist, so the last copy has to go
        // first. Its removal is timed too; in the first iteration there is nothing to remove,
        // which is no error.
        fs::remove_all(base / "Copy");
        fs::copy(base / "Site1", base / "Copy");
    }
}
BENCHMARK(BM_CopyDirectDataFiles)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
