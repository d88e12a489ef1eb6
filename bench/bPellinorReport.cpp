// Seconds and peak memory of the site alarm history report over a month of
// 20,000 battery alarms (about 500 pages), printed directly and through the
// report archive and the conversion library, each run the Pellinor program
// as a child process started as the report server starts it, its peak
// resident memory from the runner. Targets: 30 s and 500 MB each. The yardstick
// is the same program on a site without events in the same database: what
// starting, attaching and printing the two-page empty report cost, so the
// ratio shows what the alarms themselves cost. The seeding's seconds (one
// transaction through the record layer) come with the figures. MB are 2^20
// bytes.

#include "KroShare/uKroDateTime.h"
#include "bench/uReportBench.h"
#include "bench/uRunFixtures.h"
#include "model/jobs/uReportItem.h"
#include "testing/uReportDatabase.h"
#include "testing/uReportProgramFolder.h"
#include "testing/uReportProgramRun.h"
#include "testing/uStoredRecord.h"
#include "testing/uTestSupport.h"

#include <benchmark/benchmark.h>


#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

namespace {

constexpr int AlarmCount = 20000;
constexpr int Strings = 4;
constexpr int Blocks = 24;

// One database for every benchmark of the process: a busy site with a
// month of alarms over four strings and a quiet one.
struct TPellinorSites {
    TPellinorSites()
        : Folder(Database.Database(), TOBRELLE_LIBRARY,
                 {{"Main", "Database", Database.Database().Params().Database}})
    {
        Busy = Database.AddR3300Site("Busy Exchange");
        Quiet = Database.AddR3300Site("Quiet Annex");
        std::vector<TReportStringSeed> strings;
        for (int number = 1; number <= Strings; ++number)
            strings.push_back({number, "String " + std::to_string(number), Blocks});
        Database.AddStrings(Busy, strings);
        Database.AddStrings(Quiet, strings);

        // Block voltage, string voltage, block temperature, string current
        // and ambient temperature alarms, evenly over May, with a mains
        // failure now and then.
        const struct {
            int VeltoAlarmType, EventTypeID;
            bool AtBlock;
        } kinds[] = {{6, 1, true}, {4, 6, false}, {9, 17, true}, {2, 3, false}, {13, 2, false}};
        const TDateTime start = EncodeDateTime(2024, 5, 1, 0, 0, 0, 0);
        std::vector<TReportEventSeed> events;
        for (int i = 0; i < AlarmCount; ++i) {
            const auto &kind = kinds[i % 5];
            events.push_back({.EventTime = TDateTime(start.Value + 31.0 * i / AlarmCount),
                              .EventTypeID = kind.EventTypeID,
                              .Severity = i % 3 + 1,
                              .StringNumber = kind.VeltoAlarmType == 13 ? 0 : i % Strings + 1,
                              .MonoblockNumber = kind.AtBlock ? i % Blocks + 1 : 0,
                              .VeltoAlarmTypeId = kind.VeltoAlarmType,
                              .Value = "12.41"});
            if (i % 100 == 50)
                events.push_back({.EventTime = TDateTime(start.Value + 31.0 * i / AlarmCount), .EventTypeID = 10,
                                  .Severity = 1, .VeltoAlarmTypeId = 20});
        }
        const auto seeding = std::chrono::steady_clock::now();
        Database.AddEvents(Busy, events);
        SeedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - seeding).count();
    }

    TReportDatabase Database;
    TReportProgramFolder Folder;
    int Busy = 0;
    int Quiet = 0;
    double SeedSeconds = 0;
};

TPellinorSites &Sites()
{
    static TPellinorSites &sites = KeepForTheRun(std::make_unique<TPellinorSites>());
    return sites;
}

void RunPellinor(benchmark::State &state, int site, bool unicode, int minimumPages)
{
    TPellinorSites &sites = Sites();
    UseDatabase(sites.Database);
    sites.Folder.WriteSettings({{"Main", "UseUnicode", unicode ? "TRUE" : "FALSE"}});
    TReportProgramResult run;
    int pages = 0;
    for (auto _ : state) {
        TTempFolder work;
        const int key = sites.Database.AddReportItem(rtPellinor, risRequested, "");
        Change<TReportItem>(key, [](TReportItem &item) { item.SetFilename("Alarms"); });
        std::ofstream(work / "params.ini", std::ios::binary)
            << "[Report]\nStart=01/05/2024\nEnd=31/05/2024\nR3300=" << site << "\n";
        run = RunReportProgram(PELLINOR_PROGRAM, {work.File("params.ini"), std::to_string(key)},
                               sites.Folder.Environment(), work.Path());
        const TReportItemOutcome outcome = sites.Database.ReadReportItem(key);
        pages = PdfPageCount(work.File("Alarms.pdf"));
        if (run.ExitCode != 0 || outcome.State != risGenerated || pages < minimumPages) {
            state.SkipWithError(("the report failed: " + outcome.Reason).c_str());
            return;
        }
        state.SetIterationTime(run.Seconds);
    }
    state.counters["seconds"] = run.Seconds;
    state.counters["peak_MB"] = run.PeakKb / 1024.0;
    state.counters["pages"] = pages;
    state.counters["seed_s"] = sites.SeedSeconds;
}

void BM_PellinorEmptyPeriod(benchmark::State &state)
{
    RunPellinor(state, Sites().Quiet, false, 2);
}
BENCHMARK(BM_PellinorEmptyPeriod)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_PellinorDirect(benchmark::State &state)
{
    RunPellinor(state, Sites().Busy, false, 400);
    state.SetLabel("yardstick: BM_PellinorEmptyPeriod");
}
BENCHMARK(BM_PellinorDirect)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_PellinorThroughArchive(benchmark::State &state)
{
    RunPellinor(state, Sites().Busy, true, 400);
    state.SetLabel("yardstick: BM_PellinorEmptyPeriod");
}
BENCHMARK(BM_PellinorThroughArchive)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

} // namespace
