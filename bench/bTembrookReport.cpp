// Seconds, peak memory, pages and SQL statements of the string history
// report, each run the Tembrook program as a child process started as the
// report server starts it, its figures from the runner; MB are 2^20 bytes.
//
// - The largest site a controller allows, 32 strings of 40 blocks (block
//   voltage, ohmic value and post temperature per block; string voltage,
//   current and ambient temperature per string), with a daily summary of
//   every input for the last 365 days and a log book long enough for about
//   500 pages: the whole history (TotalHistory) with monoblock detail,
//   printed directly and through the report archive and the conversion
//   library. Targets: 30 s and 500 MB each.
// - The raw CSV of 8 strings of 24 blocks over 90 days, where the
//   calculator runs once per string and day.
//
// The yardstick is the same program on the same site for a single day
// without summaries or log entries, in the same database and run: what
// starting, attaching, reading the site and its inputs and printing the
// short report (or file) cost, so the difference shows what the history
// costs. The statements are counted in a run of their own through a trace
// session of the server (bench/uStatementTrace.h), so the trace's cost stays
// out of the timed run; the bench's own statements, counted through the same
// session before anything is measured, check the count. Inputs go in through
// the record layer, summaries through the engine's direct-SQL bulk write; the
// database has the shipped indexes of inputs, headers, summaries and site
// logs, as a server's has. The seeding's seconds come with the figures.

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
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/sites/uSiteInfo.h"
#include "model/sites/uSiteLog.h"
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

// A site of the benchmarks and the period a run asks for.
struct THistorySite {
    int Site = 0;
    int Strings = 0;
    TDateTime Start;  // of the requested period (days)
    TDateTime End;
    bool TotalHistory = false;
    long Summaries = 0;
    long SiteLogs = 0;
};

// One summary per input and day at the day's midnight from firstDay on:
// block voltages near float with a slow fall, ohmic values rising over the
// year (a few blocks past their limit), post and ambient temperatures with
// the seasons, a small float current; every 40th block runs hot.
long SeedSummaries(const std::vector<TReportHistoryStringInputs> &strings, TDateTime firstDay, int days)
{
    std::vector<TDailySummaryInput> all;
    for (const TReportHistoryStringInputs &string : strings) {
        all.push_back({string.StringInput, [](int day, int) { return 545.0F - 0.01F * day; }, 0});
        all.push_back({string.CurrentInput, [](int day, int) { return 0.4F + 0.1F * (day % 3); }, 0});
        all.push_back({string.AmbientInput,
                       [](int day, int) { return 21.0F + 4.0F * static_cast<float>(std::sin(day / 58.0)); }, 0});
        for (std::size_t b = 0; b < string.BlockInputs.size(); ++b) {
            const int block = static_cast<int>(b) + 1;
            all.push_back({string.BlockInputs[b],
                           [](int day, int block) { return 13.62F - 0.0004F * day - 0.002F * (block % 7); }, block});
            all.push_back({string.OhmicInputs[b],
                           [](int day, int block) { return 4000.0F + (5.0F + (block % 11)) * day; }, block});
            all.push_back({string.PostTemperatureInputs[b],
                           [](int day, int block) {
                               return 23.0F + 4.0F * static_cast<float>(std::sin(day / 58.0)) +
                                      (block % 40 == 0 ? 20.0F : 0.05F * block);
                           },
                           block});
        }
    }
    return SaveDailySummaries(all, firstDay, days);
}

// The site with its strings, battery type and site information.
std::vector<TReportHistoryStringInputs> SeedStrings(TReportDatabase &db, THistorySite &site, const std::string &name,
                                                    int strings, int blocks)
{
    site.Site = db.AddR3300Site(name);
    site.Strings = strings;
    const int battery = db.AddBatteryType("Volta", "VX-100", 100.0, "60=12.5,120=7", "20=1200,80=300");
    db.SetSiteBatteryType(site.Site, battery);
    db.SetSiteInformation(site.Site, {.Description = name + " battery room", .UserDefined1 = "REF-0042",
                                      .UserDefined2 = "1 Exchange Street", .UserDefined3 = "Volta UPS",
                                      .UserDefined4 = "VU-400", .Longitude = "400 kVA",
                                      .LastBatteryReplacement = EncodeDate(2020, 5, 4), .BatteryAge = 6.0F,
                                      .BatteryWarrantyPeriod = 10.0F, .BatteryAvgTemp = 22.0F});
    db.SetSiteInstallationDate(site.Site, EncodeDate(2020, 5, 4));
    std::vector<TReportHistoryStringSeed> seeds;
    for (int number = 1; number <= strings; ++number)
        seeds.push_back({.Number = number, .Monoblocks = blocks});
    return db.AddHistoryStrings(site.Site, seeds);
}

// The log book: comments, monoblock and string replacements with failure
// types, spread over the period and the strings.
long SeedSiteLogs(TReportDatabase &db, int site, int strings, int blocks, TDateTime firstDay, int days, int entries)
{
    const int swollen = db.AddFailureType("Swollen case", "The case bulges", 2);
    const int openCell = db.AddFailureType("Open cell", "A cell has no continuity", 3);
    std::vector<TReportSiteLogSeed> logs;
    for (int i = 0; i < entries; ++i) {
        TReportSiteLogSeed &log = logs.emplace_back();
        log.Timestamp = firstDay + (static_cast<double>(i) * days) / entries;
        log.StringNumber = 1 + i % strings;
        switch (i % 10) {
        case 3:
            log.LogType = 2;
            log.MonoblockNumber = 1 + (i / strings) % blocks;
            log.FailureTypeId = swollen;
            log.Comment = "Block exchanged after a swollen case was found on inspection";
            log.BatchCode = "B" + std::to_string(1000 + i);
            log.Warranty = true;
            break;
        case 7:
            log.LogType = i % 70 == 7 ? 3 : 2;
            log.MonoblockNumber = log.LogType == 3 ? 0 : 1 + (i / strings) % blocks;
            log.FailureTypeId = openCell;
            log.Comment = "Open cell found during the quarterly check";
            break;
        default:
            log.LogType = 1;
            log.Comment = "Routine visit " + std::to_string(i) + ": terminals cleaned, torque checked, no defects";
        }
    }
    db.AddSiteLogs(site, logs);
    return entries;
}

// One database for every benchmark of the process.
struct TTembrookSites {
    TTembrookSites()
        : Folder(Database.Database(), TOBRELLE_LIBRARY,
                 {{"Main", "Database", Database.Database().Params().Database}}),
          Statements(Database.Database().Params(), Database.Database().FilePath(), TEMBROOK_PROGRAM),
          BenchStatements(Database.Database().Params(), Database.Database().FilePath(),
                          std::filesystem::read_symlink("/proc/self/exe"))
    {
        const TFbConnectionParams &params = Database.Database().Params();
        BenchServices().Database().Init(params.Database, params.User, params.Password);
        // The tables the report reads.
        AddShippedIndexes({&TDeviceInput::StaticClass(), &TDeviceInputDataHeader::StaticClass(), &TDeviceInputSummary::StaticClass(), &TSiteInfo::StaticClass(), &TSiteLog::StaticClass()});
        CheckStatementCount(BenchStatements);

        const TDateTime today = StartOfTheDay(Now());
        const auto seeding = std::chrono::steady_clock::now();
        const auto largest = SeedStrings(Database, Largest, "Largest Exchange", 32, 40);
        const auto summaries = std::chrono::steady_clock::now();
        Largest.Summaries = SeedSummaries(largest, today - 365, 365);
        SummarySeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - summaries).count();
        Largest.SiteLogs = SeedSiteLogs(Database, Largest.Site, 32, 40, today - 365, 365, SiteLogEntries);
        Largest.TotalHistory = true;

        const auto raw = SeedStrings(Database, RawCsv, "Raw Data Hall", 8, 24);
        RawCsv.Start = today - 90;
        RawCsv.End = today - 1;
        RawCsv.Summaries = SeedSummaries(raw, RawCsv.Start, 90);
        SeedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - seeding).count();

        // The same sites a week from now, where they have neither summaries
        // nor log entries.
        LargestQuiet = {Largest.Site, Largest.Strings, today + 7, today + 7};
        RawCsvQuiet = {RawCsv.Site, RawCsv.Strings, today + 7, today + 7};
    }

    // Enough log entries for about 500 pages beside the strings' sections.
    static constexpr int SiteLogEntries = 13700;
    TReportDatabase Database;
    TReportProgramFolder Folder;
    TStatementTrace Statements;
    TStatementTrace BenchStatements;
    THistorySite Largest;
    THistorySite LargestQuiet;
    THistorySite RawCsv;
    THistorySite RawCsvQuiet;
    std::map<std::string, long> StatementCounts;  // by site, period and output
    double SummarySeconds = 0;  // the largest site's year of summaries
    double SeedSeconds = 0;
};

TTembrookSites &Sites()
{
    static TTembrookSites &sites = KeepForTheRun(std::make_unique<TTembrookSites>());
    return sites;
}

std::string StringList(int strings)
{
    std::string text;
    for (int n = 1; n <= strings; ++n)
        text += (n > 1 ? "," : "") + std::to_string(n);
    return text;
}

struct TTembrookRun {
    TReportProgramResult Result;
    TReportItemOutcome Outcome;
    int Pages = 0;
    int CsvLines = 0;
};

TTembrookRun RunTembrook(const THistorySite &site, bool raw)
{
    TTembrookSites &sites = Sites();
    TTempFolder work;
    const int key = sites.Database.AddReportItem(rtTembrook, risRequested, "", site.Site);
    // The program writes "<name>.pdf" (or ".csv") beside the parameter file.
    Change<TReportItem>(key, [](TReportItem &item) { item.SetFilename("History"); });
    const std::string pdf = work.File("History.pdf");
    std::ofstream(work / "params.ini", std::ios::binary)
            << "[Report]\nStart=" << FormatDateTime("dd/mm/yyyy hh:nn:ss", site.Start)
            << "\nEnd=" << FormatDateTime("dd/mm/yyyy hh:nn:ss", site.End) << "\nR3300=" << site.Site
            << "\n[Tembrook]\nMBDetail=1\nAlarmDetail=1\nFilterDischarge=1\nMBStrings=" << StringList(site.Strings)
            << "\nTotalHistory=" << (site.TotalHistory ? 1 : 0) << "\nRawDataFormat=" << (raw ? 1 : 0) << "\n";
    TTembrookRun run;
    run.Result = RunReportProgram(TEMBROOK_PROGRAM, {work.File("params.ini"), std::to_string(key)},
                                  sites.Folder.Environment(), work.Path(), std::chrono::seconds(900));
    run.Outcome = sites.Database.ReadReportItem(key);
    if (raw) {
        std::ifstream csv(work.File("History.csv"), std::ios::binary);
        for (std::string line; std::getline(csv, line);)
            ++run.CsvLines;
    } else {
        run.Pages = PdfPageCount(pdf);
    }
    return run;
}

// A run fails unless it gives at least minimumPages pages or minimumCsvLines
// lines of CSV.
void BenchTembrook(benchmark::State &state, THistorySite TTembrookSites::*which, bool raw, bool unicode,
                   int minimumPages, int minimumCsvLines = 0)
{
    TTembrookSites *const seeded = SeededSites(state, &Sites);
    if (seeded == nullptr)
        return;
    TTembrookSites &sites = *seeded;
    const THistorySite &site = sites.*which;
    sites.Folder.WriteSettings({{"Main", "UseUnicode", unicode ? "TRUE" : "FALSE"}});
    const auto failed = [](const TTembrookRun &run) {
        return run.Result.ExitCode != 0 || run.Outcome.State != risGenerated;
    };
    TTembrookRun run;
    for (auto _ : state) {
        run = RunTembrook(site, raw);
        if (failed(run) || run.Pages < minimumPages || run.CsvLines < minimumCsvLines) {
            state.SkipWithError(ReportRunFailure(run.Result, run.Outcome,
                                                 "pages " + std::to_string(run.Pages) + ", CSV lines " +
                                                     std::to_string(run.CsvLines))
                                    .c_str());
            return;
        }
        state.SetIterationTime(run.Result.Seconds);
    }
    // The same run once more, its statements counted; the program reads
    // the same rows each time, so the first repetition's count serves the
    // later ones.
    long &statements = sites.StatementCounts[std::to_string(site.Site) + "/" + FormatDateTime("yyyymmdd", site.Start) +
                                             (raw ? "/csv" : unicode ? "/archive" : "/pdf")];
    if (statements == 0) {
        sites.Statements.Start();
        const TTembrookRun counted = RunTembrook(site, raw);
        statements = sites.Statements.Stop();
        if (failed(counted)) {
            statements = 0;
            state.SkipWithError(("the counted run failed: " + counted.Outcome.Reason).c_str());
            return;
        }
    }
    state.counters["seconds"] = run.Result.Seconds;
    state.counters["peak_MB"] = run.Result.PeakKb / 1024.0;
    if (raw)
        state.counters["csv_lines"] = run.CsvLines;
    else
        state.counters["pages"] = run.Pages;
    state.counters["statements"] = static_cast<double>(statements);
    state.counters["summaries"] = static_cast<double>(site.Summaries);
    state.counters["site_logs"] = static_cast<double>(site.SiteLogs);
    state.counters["summary_seed_s"] = sites.SummarySeconds;
    state.counters["seed_s"] = sites.SeedSeconds;
}

void BM_TembrookLargestQuietDay(benchmark::State &state)
{
    BenchTembrook(state, &TTembrookSites::LargestQuiet, false, false, 1);
}
BENCHMARK(BM_TembrookLargestQuietDay)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_TembrookLargestPdfDirect(benchmark::State &state)
{
    BenchTembrook(state, &TTembrookSites::Largest, false, false, 450);
    state.SetLabel("yardstick: BM_TembrookLargestQuietDay");
}
BENCHMARK(BM_TembrookLargestPdfDirect)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_TembrookLargestPdfThroughArchive(benchmark::State &state)
{
    BenchTembrook(state, &TTembrookSites::Largest, false, true, 450);
    state.SetLabel("yardstick: BM_TembrookLargestQuietDay");
}
BENCHMARK(BM_TembrookLargestPdfThroughArchive)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_TembrookRawQuietDay(benchmark::State &state)
{
    BenchTembrook(state, &TTembrookSites::RawCsvQuiet, true, false, 0);
}
BENCHMARK(BM_TembrookRawQuietDay)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_TembrookRawCsv90Days(benchmark::State &state)
{
    BenchTembrook(state, &TTembrookSites::RawCsv, true, false, 0, 8 * 90);
    state.SetLabel("yardstick: BM_TembrookRawQuietDay");
}
BENCHMARK(BM_TembrookRawCsv90Days)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

} // namespace
