// Seconds and peak memory of the site log report for all controllers over
// 10,000 site logs (ten controllers of 1,000 each, every one in the period),
// run as the report server runs it: Sellomar as a child process against a
// server database, its peak resident memory from the runner. The yardstick is
// the engine reading the same 10,000 logs in this process, so that the ratio
// shows what the report itself adds: starting up, the registry, formatting
// and writing the file.

#include "KroShare/uKroDateTime.h"
#include "bench/uBenchServices.h"
#include "model/jobs/uReportItem.h"
#include "model/sites/uSiteLog.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/engine/uVeltoServerEngine.h"
#include "testing/uReportDatabase.h"
#include "testing/uReportProgramFolder.h"
#include "testing/uReportProgramRun.h"
#include "testing/uStoredRecord.h"
#include "testing/uTestSupport.h"

#include <benchmark/benchmark.h>


#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

constexpr int Controllers = 10;
constexpr int LogsPerController = 1000;

// The seeded database, made afresh by each run (the process's item access
// points at one database at a time); the seeding is not timed.
struct TSiteLogBook {
    TSiteLogBook()
    {
        const int battery = Database.AddBatteryType("Volta", "VX-100", 100.0, "60=12.5,120=7", "20=1200,80=300");
        const int failure = Database.AddFailureType("Swollen case", "The case bulges", 2);
        for (int c = 0; c < Controllers; ++c) {
            const int site = Database.AddR3300Site("Site " + std::to_string(c + 1));
            Sites.push_back(site);
            Database.SetSiteBatteryType(site, battery);
            std::vector<TReportSiteLogSeed> logs;
            for (int n = 0; n < LogsPerController; ++n)
                logs.push_back({.Timestamp = Start + (n * 0.01 + c * 0.001),
                                .LogType = 1 + n % 3,
                                .Comment = "Block " + std::to_string(n % 24 + 1) + " \"checked\"\nall well",
                                .StringNumber = n % 5 == 0 ? -2 : 1 + n % 4,
                                .MonoblockNumber = n % 24 + 1,
                                .FailureTypeId = failure,
                                .BatteryTypeId = battery,
                                .BatchCode = "B" + std::to_string(n) + ",\"X\"",
                                .Warranty = n % 2 == 0});
            Database.AddSiteLogs(site, logs);
        }
    }

    const TDateTime Start = EncodeDateTime(2026, 1, 1, 0, 0, 0, 0);
    const TDateTime End = EncodeDateTime(2026, 12, 31, 23, 59, 59, 0);
    TReportDatabase Database;
    std::vector<int> Sites;
};

void BM_SellomarAllSystems(benchmark::State &state)
{
    TSiteLogBook book;
    const TReportProgramFolder folder(book.Database.Database(), TOBRELLE_LIBRARY,
                                      {{"Main", "Database", book.Database.Database().Params().Database}});
    TReportProgramResult run;
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        const TTempFolder work;
        const int key = book.Database.AddReportItem(rtSiteLog, risRequested, "", -2);
        Change<TReportItem>(key, [](TReportItem &item) { item.SetFilename("Site log"); });
        const std::string parameters = (work.Path() / "Report10.tmp").string();
        std::ofstream(parameters, std::ios::binary)
            << "[Report]\r\nStart=01/01/2026\r\nEnd=31/12/2026 23:59:59\r\nR3300=-2\r\nFormat=csv\r\n";
        run = RunReportProgram(SELLOMAR_PROGRAM, {parameters, std::to_string(key)}, folder.Environment(), work.Path());
        const TReportItemOutcome outcome = book.Database.ReadReportItem(key);
        if (run.ExitCode != 0 || outcome.State != risGenerated) {
            state.SkipWithError(("the report failed: " + outcome.Reason).c_str());
            return;
        }
        bytes = std::filesystem::file_size(work.Path() / "Site log.csv");
        state.SetIterationTime(run.Seconds);
    }
    state.counters["seconds"] = run.Seconds;
    state.counters["peak_MB"] = run.PeakKb / 1024.0;
    state.counters["csv_MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.SetLabel("yardstick: BM_SiteLogsThroughEngine");
}
BENCHMARK(BM_SellomarAllSystems)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

// The same logs read through the engine, controller by controller.
void BM_SiteLogsThroughEngine(benchmark::State &state)
{
    TSiteLogBook book;
    TVeltoServerEngine engine(BenchServices());
    for (auto _ : state) {
        TSiteLogs logs;
        const auto start = std::chrono::steady_clock::now();
        for (const int site : book.Sites)
            engine.Catalogue().GetSiteLogs(site, logs, book.Start, book.End);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (logs.Count() != Controllers * LogsPerController) {
            state.SkipWithError("not every log was read");
            return;
        }
        benchmark::DoNotOptimize(logs.Count());
    }
}
BENCHMARK(BM_SiteLogsThroughEngine)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

} // namespace
