// Seconds and peak memory of the discharge report, each run the Falwick
// program as a child process started as the report server starts it, its
// figures from the runner; MB are 2^20 bytes.
//
// - The memory of 4 strings of 40 blocks (block voltages, post
//   temperatures, string voltage, current and ambient temperature), 1,080
//   samples per input (3 h at 10 s): the PDF report (load, calculate,
//   print) and the raw CSV of it, with the samples loaded per second.
// - A report of about 500 pages (strings of 24 blocks, 360 samples per
//   input), printed directly and through the report archive and the
//   conversion library. Targets: 30 s and 500 MB each.
//
// The yardstick is the same program on the same site a day later, where it
// has no memory, in the same database and run: what starting, attaching,
// finding no samples and printing the short report (or file) cost, so the
// difference shows what the samples cost. Inputs and headers go in through
// the record layer, samples through the engine's direct-SQL bulk write; the
// database has the shipped indexes of samples and headers, as a server's
// has. The seeding's seconds come with the figures.

#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "bench/uBenchServices.h"
#include "bench/uReportBench.h"
#include "bench/uRunFixtures.h"
#include "model/jobs/uReportItem.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "server/engine/uAltOODB.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uReportDatabase.h"
#include "testing/uReportProgramFolder.h"
#include "testing/uReportProgramRun.h"
#include "testing/uStoredRecord.h"
#include "testing/uTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

constexpr double TenSeconds = 10.0 / 86400.0;

struct TMemory {
    int Site = 0;
    int Strings = 0;
    long Samples = 0;
    double DayOffset = 0;  // of the report's start from the memory's
};

// The shipped index profile's indexes of samples by header and of headers
// by input and start.
void AddSampleIndexes()
{
    TKroItemAccessLock access;
    const auto create = [&](TItemClass itemClass, const std::string &name, std::vector<const char *> fields) {
        std::string columns;
        for (const char *field : fields)
            columns += (columns.empty() ? "" : ", ") + access->PropertyNameToField(itemClass, field);
        access->ExecSQLUpdate("CREATE INDEX " + name + " ON " + access->ClassNameToTable(itemClass) + " (" +
                              columns + ")");
    };
    create(&TDeviceInputDataDetail::StaticClass(), "IDX_BENCH_SAMPLE_HEADER", {"DeviceInputDataHeaderID"});
    create(&TDeviceInputDataHeader::StaticClass(), "IDX_BENCH_HEADER_INPUT", {"DeviceInputID", "StartDate"});
}

// The strings of the site with a 10 s recording of `samples` per input at
// `at`: a discharge at -50 A from the second sample to the last but one,
// falling block and string voltages, rising temperatures.
TMemory Seeded(TReportDatabase &db, const std::string &name, int strings, int blocks, int samples, TDateTime at)
{
    TMemory memory{db.AddR3300Site(name), strings};
    std::vector<TReportDischargeStringSeed> seeds;
    for (int number = 1; number <= strings; ++number)
        seeds.push_back({.Number = number, .Name = "String " + std::to_string(number), .Monoblocks = blocks,
                         .DischargeThreshold = -5.0});
    const std::vector<TReportDischargeStringInputs> inputs = db.AddDischargeStrings(memory.Site, seeds);

    using TValue = float (*)(int k, int n, int block);
    struct TInput {
        int Key;
        TValue Value;
        int Block;
        TReportHeaderLimits Limits;
    };
    std::vector<TInput> all;
    for (const TReportDischargeStringInputs &string : inputs) {
        all.push_back({string.StringInput, [](int k, int n, int) { return 13.2F * 40 - 0.4F * k / n * 40; }, 0, {}});
        all.push_back({string.CurrentInput, [](int k, int n, int) { return k == 0 || k == n - 1 ? 0.0F : -50.0F; },
                       0, {}});
        all.push_back({string.AmbientInput, [](int k, int n, int) { return 21.0F + 2.0F * k / n; }, 0, {}});
        for (int b = 0; b < blocks; ++b) {
            all.push_back({string.BlockInputs[b],
                           [](int k, int n, int block) { return 13.2F - (1.2F + 0.01F * block) * k / n; }, b + 1,
                           {.LowLimit = 12.0F}});
            all.push_back({string.PostTemperatureInputs[b],
                           [](int k, int n, int block) { return 25.0F + (5.0F + 0.1F * block) * k / n; }, b + 1,
                           {.HighLimit = 40.0F}});
        }
    }
    std::vector<TReportRecordingSeed> recordings;
    for (const TInput &input : all)
        recordings.push_back({.Input = input.Key, .Start = at, .Limits = input.Limits});
    const std::vector<int> headers = db.AddDataHeaders(recordings);

    // Samples in bulk, a block of inputs at a time.
    const TServerServices &services = BenchServices();
    TAltOODB bulk(services);
    TDeviceInputDataDetails rows;
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (int k = 0; k < samples; ++k) {
            TDeviceInputDataDetail &row = *rows.Add();
            row.SetDeviceInputDataHeaderID(headers[i]);
            row.SetRecordedTime(at + k * TenSeconds);
            row.SetValue(all[i].Value(k, samples, all[i].Block));
        }
        memory.Samples += samples;
        if (rows.Count() >= 100000 || i + 1 == all.size()) {
            bulk.SaveDeviceInputDataDetails(rows);
            rows.Clear();
        }
    }
    return memory;
}

// One database for every benchmark of the process.
struct TFalwickSites {
    TFalwickSites()
        : Folder(Database.Database(), TOBRELLE_LIBRARY,
                 {{"Main", "Database", Database.Database().Params().Database}})
    {
        const TFbConnectionParams &params = Database.Database().Params();
        BenchServices().Database().Init(params.Database, params.User, params.Password);
        AddSampleIndexes();
        const auto seeding = std::chrono::steady_clock::now();
        Large = Seeded(Database, "Large Exchange", 4, 40, 1080, At);
        Pages = Seeded(Database, "Long Report Hall", PageStrings, 24, 360, At);
        SeedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - seeding).count();
        LargeQuiet = {Large.Site, Large.Strings, 0, 1};
        PagesQuiet = {Pages.Site, Pages.Strings, 0, 1};
    }

    // Enough strings of 24 blocks for about 500 pages.
    static constexpr int PageStrings = 240;
    const TDateTime At = EncodeDateTime(2026, 3, 10, 9, 0, 0, 0);
    TReportDatabase Database;
    TReportProgramFolder Folder;
    TMemory Large;
    TMemory LargeQuiet;
    TMemory Pages;
    TMemory PagesQuiet;
    double SeedSeconds = 0;
};

TFalwickSites &Sites()
{
    static TFalwickSites &sites = KeepForTheRun(std::make_unique<TFalwickSites>());
    return sites;
}

std::string StringList(int strings)
{
    std::string text;
    for (int n = 1; n <= strings; ++n)
        text += (n > 1 ? "," : "") + std::to_string(n);
    return text;
}

void RunFalwick(benchmark::State &state, const TMemory &memory, bool raw, bool unicode, int minimumPages)
{
    TFalwickSites &sites = Sites();
    UseDatabase(sites.Database);
    sites.Folder.WriteSettings({{"Main", "UseUnicode", unicode ? "TRUE" : "FALSE"}});
    TReportProgramResult run;
    int pages = 0;
    for (auto _ : state) {
        TTempFolder work;
        const int key = sites.Database.AddReportItem(rtFalwick, risRequested, "", memory.Site);
        Change<TReportItem>(key, [](TReportItem &item) { item.SetFilename("Discharge"); });
        std::ofstream(work / "params.ini", std::ios::binary)
            << "[Report]\nStart=" << FormatDateTime("dd/mm/yyyy hh:nn:ss", sites.At + memory.DayOffset)
            << "\nR3300=" << memory.Site
            << "\n[Falwick]\nAutomaticDuration=1\nMBStrings=" << StringList(memory.Strings)
            << "\nRawDataFormat=" << (raw ? 1 : 0) << "\n";
        run = RunReportProgram(FALWICK_PROGRAM, {work.File("params.ini"), std::to_string(key)},
                               sites.Folder.Environment(), work.Path(), std::chrono::seconds(600));
        const TReportItemOutcome outcome = sites.Database.ReadReportItem(key);
        pages = raw ? 0 : PdfPageCount(work.File("Discharge.pdf"));
        if (run.ExitCode != 0 || outcome.State != risGenerated || pages < minimumPages) {
            state.SkipWithError(("the report failed: " + outcome.Reason + " pages " + std::to_string(pages)).c_str());
            return;
        }
        state.SetIterationTime(run.Seconds);
    }
    state.counters["seconds"] = run.Seconds;
    state.counters["peak_MB"] = run.PeakKb / 1024.0;
    if (!raw)
        state.counters["pages"] = pages;
    if (memory.Samples > 0)
        state.counters["samples_per_s"] = memory.Samples / run.Seconds;
    state.counters["samples"] = static_cast<double>(memory.Samples);
    state.counters["seed_s"] = sites.SeedSeconds;
}

void BM_FalwickLargeNoMemory(benchmark::State &state)
{
    RunFalwick(state, Sites().LargeQuiet, false, false, 1);
}
BENCHMARK(BM_FalwickLargeNoMemory)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_FalwickLargePdf(benchmark::State &state)
{
    RunFalwick(state, Sites().Large, false, false, 1);
    state.SetLabel("yardstick: BM_FalwickLargeNoMemory");
}
BENCHMARK(BM_FalwickLargePdf)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_FalwickLargeRawNoMemory(benchmark::State &state)
{
    RunFalwick(state, Sites().LargeQuiet, true, false, 0);
}
BENCHMARK(BM_FalwickLargeRawNoMemory)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_FalwickLargeRawCsv(benchmark::State &state)
{
    RunFalwick(state, Sites().Large, true, false, 0);
    state.SetLabel("yardstick: BM_FalwickLargeRawNoMemory");
}
BENCHMARK(BM_FalwickLargeRawCsv)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_FalwickPagesNoMemory(benchmark::State &state)
{
    RunFalwick(state, Sites().PagesQuiet, false, false, 1);
}
BENCHMARK(BM_FalwickPagesNoMemory)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_FalwickPagesDirect(benchmark::State &state)
{
    RunFalwick(state, Sites().Pages, false, false, 450);
    state.SetLabel("yardstick: BM_FalwickPagesNoMemory");
}
BENCHMARK(BM_FalwickPagesDirect)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_FalwickPagesThroughArchive(benchmark::State &state)
{
    RunFalwick(state, Sites().Pages, false, true, 450);
    state.SetLabel("yardstick: BM_FalwickPagesNoMemory");
}
BENCHMARK(BM_FalwickPagesThroughArchive)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

} // namespace
