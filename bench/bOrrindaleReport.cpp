// Seconds, peak memory, pages and SQL statements of the ohmic value report,
// each run the Orrindale program as a child process started as the report
// server starts it, its figures from the runner; MB are 2^20 bytes.
//
// The largest site a controller allows, 32 strings of 40 blocks (block
// voltage, ohmic value and post temperature per block; string voltage,
// current and ambient temperature per string), with a daily summary of every
// ohmic value, block voltage and ambient temperature for the last 365 days,
// the inputs the report reads. Every block is in alarm: its ohmic value
// rises past the high limit (1.5 times the baseline) during the year, and
// its change over the period and since the baseline is over the report's
// change limits. The year is printed directly and through the report
// archive and the conversion library, and written as CSV.
//
// The yardstick is the same program on the same site for a single day
// without summaries, in the same database and run: what starting, attaching,
// reading the site and its inputs and printing the short report (or file)
// cost, so the difference shows what the year of summaries and the alarms
// cost. The statements are counted in a run of their own through a trace
// session of the server (bench/uStatementTrace.h), so the trace's cost stays
// out of the timed run; the bench's own statements, counted through the same
// session before anything is measured, check the count. Inputs go in through
// the record layer, summaries through the engine's direct-SQL bulk write; the
// database has the shipped indexes of inputs, summaries and site records, as
// a server's has. The seeding's seconds come with the figures.

#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "bench/uBenchServices.h"
#include "bench/uReportBench.h"
#include "bench/uRunFixtures.h"
#include "bench/uStatementTrace.h"
#include "model/inputs/uDeviceInput.h"
#include "model/jobs/uReportItem.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/sites/uSiteInfo.h"
#include "server/engine/uAltOODB.h"
#include "testing/uReportDatabase.h"
#include "testing/uReportProgramFolder.h"
#include "testing/uReportProgramRun.h"
#include "testing/uStoredRecord.h"
#include "testing/uTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

constexpr int Strings = 32;
constexpr int Blocks = 40;
constexpr int Days = 365;
constexpr float Baseline = 4000.0F;  // the ohmic limits are 0.5 and 1.5 times it

// A site of the benchmarks and the period a run asks for.
struct TOhmicSite {
    int Site = 0;
    TDateTime Start;
    TDateTime End;
    long Summaries = 0;
};

// One summary per input and day at the day's midnight from firstDay on:
// ohmic values from 4800 to about 7000 micro-ohms over the year, past the
// 6000 limit in its last third; block voltages near float with a slow fall;
// the ambient temperature with the seasons.
long SeedSummaries(const std::vector<TReportHistoryStringInputs> &strings, TDateTime firstDay, int days)
{
    std::vector<TDailySummaryInput> all;
    for (const TReportHistoryStringInputs &string : strings) {
        all.push_back({string.AmbientInput,
                       [](int day, int) { return 21.0F + 4.0F * static_cast<float>(std::sin(day / 58.0)); }, 0});
        for (std::size_t b = 0; b < string.BlockInputs.size(); ++b) {
            const int block = static_cast<int>(b) + 1;
            all.push_back({string.BlockInputs[b],
                           [](int day, int block) { return 13.62F - 0.0004F * day - 0.002F * (block % 7); }, block});
            all.push_back({string.OhmicInputs[b],
                           [](int day, int block) { return 4800.0F + 6.0F * day + 3.0F * (block % 11); }, block});
        }
    }
    return SaveDailySummaries(all, firstDay, days);
}

// One database for every benchmark of the process.
struct TOrrindaleSites {
    TOrrindaleSites()
        : Folder(Database.Database(), TOBRELLE_LIBRARY,
                 {{"Main", "Database", Database.Database().Params().Database}}),
          Statements(Database.Database().Params(), Database.Database().FilePath(), ORRINDALE_PROGRAM),
          BenchStatements(Database.Database().Params(), Database.Database().FilePath(),
                          std::filesystem::read_symlink("/proc/self/exe"))
    {
        const TFbConnectionParams &params = Database.Database().Params();
        BenchServices().Database().Init(params.Database, params.User, params.Password);
        // The tables the report reads.
        AddShippedIndexes({&TDeviceInput::StaticClass(), &TDeviceInputSummary::StaticClass(), &TSiteInfo::StaticClass()});
        CheckStatementCount(BenchStatements);

        const TDateTime today = StartOfTheDay(Now());
        const auto seeding = std::chrono::steady_clock::now();
        Largest.Site = Database.AddR3300Site("Largest Exchange");
        const int battery = Database.AddBatteryType("Volta", "VX-100", 100.0, "60=12.5,120=7", "20=1200,80=300");
        Database.SetSiteBatteryType(Largest.Site, battery);
        std::vector<TReportHistoryStringSeed> seeds;
        for (int number = 1; number <= Strings; ++number)
            seeds.push_back({.Number = number, .Monoblocks = Blocks, .OhmicBaseline = Baseline});
        const auto inputs = Database.AddHistoryStrings(Largest.Site, seeds);
        // A value is outside only between two limits: the ohmic inputs get
        // a low one too, half the baseline.
        for (const TReportHistoryStringInputs &string : inputs)
            for (const int ohmic : string.OhmicInputs)
                Database.SetFloatLimits(TReportInputKind::Impedance, ohmic, 0.5F * Baseline, 1.5F * Baseline);
        Largest.Start = today - Days;
        Largest.End = today - 1;
        Largest.Summaries = SeedSummaries(inputs, Largest.Start, Days);
        SeedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - seeding).count();
        // The same site a week from now, where it has no summaries.
        Quiet = {Largest.Site, today + 7, today + 7};
    }

    TReportDatabase Database;
    TReportProgramFolder Folder;
    TStatementTrace Statements;
    TStatementTrace BenchStatements;
    TOhmicSite Largest;
    TOhmicSite Quiet;
    std::map<std::string, long> StatementCounts;  // by period and output
    double SeedSeconds = 0;
};

TOrrindaleSites &Sites()
{
    static TOrrindaleSites &sites = KeepForTheRun(std::make_unique<TOrrindaleSites>());
    return sites;
}

std::string StringList()
{
    std::string text;
    for (int n = 1; n <= Strings; ++n)
        text += (n > 1 ? "," : "") + std::to_string(n);
    return text;
}

struct TOrrindaleRun {
    TReportProgramResult Result;
    TReportItemOutcome Outcome;
    int Pages = 0;
    int CsvLines = 0;
    int AlarmSummaries = 0;  // CSV summary rows with every block in alarm
    std::string AlarmRows;   // the CSV's summary rows of alarms
};

// The monitor's limits with the report's change limits: 5 % over the
// period (the first and last week's means), 10 % since the baseline.
TOrrindaleRun RunOrrindale(const TOhmicSite &site, bool csv)
{
    TOrrindaleSites &sites = Sites();
    TTempFolder work;
    const int key = sites.Database.AddReportItem(rtOrrindale, risRequested, "", site.Site);
    // The program writes "<name>.pdf" (or ".csv") beside the parameter file.
    Change<TReportItem>(key, [](TReportItem &item) { item.SetFilename("Ohmic"); });
    const std::string parameters = work.File("Report3_" + std::to_string(key) + ".tmp");
    std::ofstream(parameters, std::ios::binary)
            << "[Report]\r\nStart=" << FormatDateTime("dd/mm/yyyy hh:nn:ss", site.Start)
            << "\r\nEnd=" << FormatDateTime("dd/mm/yyyy", site.End) << " 23:59:59\r\nR3300=" << site.Site
            << "\r\nFormat=" << (csv ? "csv" : "pdf") << "\r\n[Orrindale]\r\nMBStrings=" << StringList()
            << "\r\nPointsToAverage=7\r\nDataSource=2\r\nTotal change limit=10\r\nPeriod change limit=5"
               "\r\nShowMinMax=1\r\nShowOutside=1\r\n";
    TOrrindaleRun run;
    run.Result = RunReportProgram(ORRINDALE_PROGRAM, {parameters, std::to_string(key)}, sites.Folder.Environment(),
                                  work.Path(), std::chrono::seconds(900));
    run.Outcome = sites.Database.ReadReportItem(key);
    if (csv) {
        const std::string all = "\"" + std::to_string(Strings * Blocks) + " out of " +
                                std::to_string(Strings * Blocks) + "\"";
        std::ifstream file(work.File("Ohmic.csv"), std::ios::binary);
        for (std::string line; std::getline(file, line);) {
            ++run.CsvLines;
            if (line.find("alarms:") == std::string::npos)
                continue;
            run.AlarmRows += line + "\n";
            if (line.find(all) != std::string::npos)
                ++run.AlarmSummaries;
        }
    } else {
        run.Pages = PdfPageCount(work.File("Ohmic.pdf"));
    }
    return run;
}

// A run fails unless it gives at least minimumPages pages or minimumCsvLines
// lines of CSV, and a CSV of the seeded year unless it counts every block in
// both its alarm rows (values outside their limits, changes over the limit).
void BenchOrrindale(benchmark::State &state, TOhmicSite TOrrindaleSites::*which, bool csv, bool unicode,
                    int minimumPages, int minimumCsvLines = 0)
{
    TOrrindaleSites *const seeded = SeededSites(state, &Sites);
    if (seeded == nullptr)
        return;
    TOrrindaleSites &sites = *seeded;
    const TOhmicSite &site = sites.*which;
    sites.Folder.WriteSettings({{"Main", "UseUnicode", unicode ? "TRUE" : "FALSE"}});
    const auto failed = [](const TOrrindaleRun &run) {
        return run.Result.ExitCode != 0 || run.Outcome.State != risGenerated;
    };
    TOrrindaleRun run;
    for (auto _ : state) {
        run = RunOrrindale(site, csv);
        const bool allInAlarm = !csv || site.Summaries == 0 || run.AlarmSummaries == 2;
        if (failed(run) || run.Pages < minimumPages || run.CsvLines < minimumCsvLines || !allInAlarm) {
            state.SkipWithError(ReportRunFailure(run.Result, run.Outcome,
                                                 "pages " + std::to_string(run.Pages) + ", CSV lines " +
                                                     std::to_string(run.CsvLines) + ", alarm rows " + run.AlarmRows)
                                    .c_str());
            return;
        }
        state.SetIterationTime(run.Result.Seconds);
    }
    // The same run once more, its statements counted; the program reads
    // the same rows each time, so the first repetition's count serves the
    // later ones.
    long &statements = sites.StatementCounts[FormatDateTime("yyyymmdd", site.Start) +
                                             (csv ? "/csv" : unicode ? "/archive" : "/pdf")];
    if (statements == 0) {
        sites.Statements.Start();
        const TOrrindaleRun counted = RunOrrindale(site, csv);
        statements = sites.Statements.Stop();
        if (failed(counted)) {
            statements = 0;
            state.SkipWithError(("the counted run failed: " + counted.Outcome.Reason).c_str());
            return;
        }
    }
    state.counters["seconds"] = run.Result.Seconds;
    state.counters["peak_MB"] = run.Result.PeakKb / 1024.0;
    if (csv)
        state.counters["csv_lines"] = run.CsvLines;
    else
        state.counters["pages"] = run.Pages;
    state.counters["statements"] = static_cast<double>(statements);
    state.counters["summaries"] = static_cast<double>(site.Summaries);
    state.counters["seed_s"] = sites.SeedSeconds;
}

void BM_OrrindaleLargestQuietDay(benchmark::State &state)
{
    BenchOrrindale(state, &TOrrindaleSites::Quiet, false, false, 1);
}
BENCHMARK(BM_OrrindaleLargestQuietDay)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_OrrindaleLargestPdfDirect(benchmark::State &state)
{
    BenchOrrindale(state, &TOrrindaleSites::Largest, false, false, Strings);
    state.SetLabel("yardstick: BM_OrrindaleLargestQuietDay");
}
BENCHMARK(BM_OrrindaleLargestPdfDirect)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_OrrindaleLargestPdfThroughArchive(benchmark::State &state)
{
    BenchOrrindale(state, &TOrrindaleSites::Largest, false, true, Strings);
    state.SetLabel("yardstick: BM_OrrindaleLargestQuietDay");
}
BENCHMARK(BM_OrrindaleLargestPdfThroughArchive)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_OrrindaleLargestCsvQuietDay(benchmark::State &state)
{
    BenchOrrindale(state, &TOrrindaleSites::Quiet, true, false, 0);
}
BENCHMARK(BM_OrrindaleLargestCsvQuietDay)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

// Every block's alarm and change rows beside the strings' tables.
void BM_OrrindaleLargestCsv(benchmark::State &state)
{
    BenchOrrindale(state, &TOrrindaleSites::Largest, true, false, 0, 2 * Strings * Blocks);
    state.SetLabel("yardstick: BM_OrrindaleLargestCsvQuietDay");
}
BENCHMARK(BM_OrrindaleLargestCsv)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

} // namespace
