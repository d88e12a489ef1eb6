// Seconds, peak memory and SQL statements of the discharge summary report by
// site, each run the Varnholt program as a child process started as the
// report server starts it, its figures from the runner; MB are 2^20 bytes.
//
// 100 controllers of 4 strings (a string-voltage and a current input each),
// every string with 50 discharges in the period, each a plain "D" header of
// both inputs with 12 samples, the strings of a site discharging together:
// - PlainHeaders: the first run over them, which replaces each of the 20000
//   string-voltage headers by an evaluated summary header. Every repetition
//   starts again from plain headers (the seeding of the headers is not
//   timed).
// - UpgradedHeaders: a run over the same headers once they are summaries,
//   which only reads them.
// The yardstick is the same program over a period without discharges in the
// same database and run: starting, attaching, listing every site's strings
// and inputs and printing the short report. PlainHeaders names
// UpgradedHeaders as its yardstick, so the summary gives their ratio too.
// The statements (the database round trips) are counted in runs of their
// own through a trace session of the server (bench/uStatementTrace.h), so
// the trace's cost stays out of the timed runs; the bench's own statements,
// counted through the same session before anything is measured, check the
// count. Sites and inputs go in through the record layer, the headers in one
// transaction of it, the samples through the engine's direct-SQL bulk write;
// the database has the shipped indexes of inputs and headers, as a server's
// has (the samples' included). The seeding's seconds come with the figures.

#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "bench/uBenchServices.h"
#include "bench/uReportBench.h"
#include "bench/uRunFixtures.h"
#include "bench/uStatementTrace.h"
#include "model/inputs/uDeviceInput.h"
#include "model/jobs/uReportItem.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "server/engine/uAltOODB.h"
#include "testing/uReportDatabase.h"
#include "testing/uReportProgramFolder.h"
#include "testing/uReportProgramRun.h"
#include "testing/uStoredRecord.h"
#include "testing/uTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

constexpr int Controllers = 100;
constexpr int StringsPerSite = 4;
constexpr int DischargesPerString = 50;
constexpr int SamplesPerHeader = 12;

struct TPeriod {
    TDateTime Start;
    TDateTime End;
};

// January 2024; the discharges every 12 hours from 06:00 on the 1st, the
// first 33 s long, the next 330 s, the next 880 s and so on.
const TPeriod Discharges{EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 31)};
const TPeriod Quiet{EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 1)};

TDateTime DischargeStart(int discharge)
{
    return Discharges.Start + 0.25 + 0.5 * discharge;
}

double SampleSeconds(int discharge)
{
    constexpr double steps[] = {3, 30, 80};
    return steps[discharge % 3];
}

// What the seeded database holds besides the headers.
struct TVarnholtSites {
    TVarnholtSites()
        : Folder(Database.Database(), TOBRELLE_LIBRARY,
                 {{"Main", "Database", Database.Database().Params().Database}}),
          Statements(Database.Database().Params(), Database.Database().FilePath(), VARNHOLT_PROGRAM),
          BenchStatements(Database.Database().Params(), Database.Database().FilePath(),
                          std::filesystem::read_symlink("/proc/self/exe"))
    {
        const TFbConnectionParams &params = Database.Database().Params();
        BenchServices().Database().Init(params.Database, params.User, params.Password);
        // The tables the report reads.
        AddShippedIndexes({&TDeviceInput::StaticClass(), &TDeviceInputDataHeader::StaticClass(), &TDeviceInputDataDetail::StaticClass()});
        CheckStatementCount(BenchStatements);

        const auto seeding = std::chrono::steady_clock::now();
        for (int c = 0; c < Controllers; ++c) {
            const int site = Database.AddR3300Site("Site " + std::to_string(1000 + c));
            std::vector<TReportDischargeStringSeed> strings;
            for (int n = 1; n <= StringsPerSite; ++n)
                strings.push_back({.Number = n, .Name = "String " + std::to_string(n), .Monoblocks = 0,
                                   .AmbientTemperature = false, .PostTemperatures = false});
            for (const TReportDischargeStringInputs &string : Database.AddDischargeStrings(site, strings)) {
                StringInputs.push_back(string.StringInput);
                CurrentInputs.push_back(string.CurrentInput);
            }
        }
        SiteSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - seeding).count();
        SeedPlainHeaders();
    }

    // Every string's discharges as plain headers of its two inputs, the
    // headers before them (plain or summaries) removed.
    void SeedPlainHeaders()
    {
        const auto start = std::chrono::steady_clock::now();
        SeedPlainDischargeHeaders(Database, {.StringInputs = StringInputs,
                                             .CurrentInputs = CurrentInputs,
                                             .DischargesPerInput = DischargesPerString,
                                             .SamplesPerHeader = SamplesPerHeader,
                                             .Start = DischargeStart,
                                             .SampleSeconds = SampleSeconds,
                                             .Value = [](bool voltage, int s) {
                                                 return voltage ? 54.0F - 0.2F * s : 40.0F + 0.5F * (s % 4);
                                             }});
        Plain = true;
        HeaderSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    TReportDatabase Database;
    TReportProgramFolder Folder;
    TStatementTrace Statements;
    TStatementTrace BenchStatements;
    std::vector<int> StringInputs;
    std::vector<int> CurrentInputs;
    bool Plain = false;  // the headers are as seeded, not yet replaced
    long PlainStatements = 0;
    long UpgradedStatements = 0;
    long QuietStatements = 0;
    double SiteSeconds = 0;
    double HeaderSeconds = 0;  // of the last seeding of the headers
};

TVarnholtSites &Sites()
{
    static TVarnholtSites &sites = KeepForTheRun(std::make_unique<TVarnholtSites>());
    return sites;
}

struct TVarnholtRun {
    TReportProgramResult Result;
    TReportItemOutcome Outcome;
    int Pages = 0;
};

TVarnholtRun RunVarnholt(const TPeriod &period)
{
    TVarnholtSites &sites = Sites();
    TTempFolder work;
    const int key = sites.Database.AddReportItem(rtVarnholt, risRequested, "");
    // The program writes "<name>.pdf" beside the parameter file.
    Change<TReportItem>(key, [](TReportItem &item) { item.SetFilename("Summary"); });
    std::ofstream(work / "params.ini", std::ios::binary)
            << "[Report]\nStart=" << FormatDateTime("dd/mm/yyyy hh:nn:ss", period.Start)
            << "\nEnd=" << FormatDateTime("dd/mm/yyyy hh:nn:ss", period.End)
            << "\n[Varnholt]\nByString=0\nRawDataFormat=0\nIgnoreShort=0\n";
    TVarnholtRun run;
    run.Result = RunReportProgram(VARNHOLT_PROGRAM, {work.File("params.ini"), std::to_string(key)},
                                  sites.Folder.Environment(), work.Path(), std::chrono::seconds(900));
    run.Outcome = sites.Database.ReadReportItem(key);
    run.Pages = PdfPageCount(work.File("Summary.pdf"));
    if (period.Start == Discharges.Start)
        sites.Plain = false;
    return run;
}

// Empty when the run made its report and left the headers of the first
// string upgraded (for a run over the discharges); else what went wrong.
std::string Failure(const TVarnholtRun &run, bool discharges)
{
    if (run.Result.ExitCode != 0 || run.Outcome.State != risGenerated || run.Pages < 1)
        return ReportRunFailure(run.Result, run.Outcome, "pages " + std::to_string(run.Pages));
    if (discharges) {
        const std::vector<TReportStoredHeader> headers = Sites().Database.StoredHeaders(Sites().StringInputs.front());
        int upgraded = 0;
        for (const TReportStoredHeader &header : headers)
            upgraded += header.Version >= 3 && header.Samples == SamplesPerHeader ? 1 : 0;
        if (upgraded != DischargesPerString)
            return "only " + std::to_string(upgraded) + " of the first string's headers are upgraded";
    }
    return {};
}

// A run of the period; plain: over plain headers, seeded anew (untimed)
// when an earlier run replaced them. The statements are counted once, in a
// run of their own from the same state.
void BenchVarnholt(benchmark::State &state, const TPeriod &period, bool plain, long TVarnholtSites::*statements)
{
    TVarnholtSites *const seeded = SeededSites(state, &Sites);
    if (!seeded)
        return;
    TVarnholtSites &sites = *seeded;
    const bool discharges = period.Start == Discharges.Start;
    const auto ready = [&] {
        if (plain && !sites.Plain)
            sites.SeedPlainHeaders();
        else if (discharges && !plain && sites.Plain)
            RunVarnholt(period);
    };
    TVarnholtRun run;
    for (auto _ : state) {
        ready();
        run = RunVarnholt(period);
        if (const std::string failure = Failure(run, discharges); !failure.empty()) {
            state.SkipWithError(failure.c_str());
            return;
        }
        state.SetIterationTime(run.Result.Seconds);
    }
    if (sites.*statements == 0) {
        ready();
        sites.Statements.Start();
        const TVarnholtRun counted = RunVarnholt(period);
        sites.*statements = sites.Statements.Stop();
        if (const std::string failure = Failure(counted, discharges); !failure.empty()) {
            sites.*statements = 0;
            state.SkipWithError(("the counted run failed: " + failure).c_str());
            return;
        }
    }
    state.counters["seconds"] = run.Result.Seconds;
    state.counters["peak_MB"] = run.Result.PeakKb / 1024.0;
    state.counters["pages"] = run.Pages;
    state.counters["statements"] = static_cast<double>(sites.*statements);
    state.counters["headers"] = discharges ? static_cast<double>(sites.StringInputs.size() * DischargesPerString) : 0;
    state.counters["site_seed_s"] = sites.SiteSeconds;
    state.counters["header_seed_s"] = sites.HeaderSeconds;
}

void BM_VarnholtQuietPeriod(benchmark::State &state)
{
    BenchVarnholt(state, Quiet, false, &TVarnholtSites::QuietStatements);
}
BENCHMARK(BM_VarnholtQuietPeriod)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_VarnholtBySitePlainHeaders(benchmark::State &state)
{
    BenchVarnholt(state, Discharges, true, &TVarnholtSites::PlainStatements);
    state.SetLabel("yardstick: BM_VarnholtBySiteUpgradedHeaders");
}
BENCHMARK(BM_VarnholtBySitePlainHeaders)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_VarnholtBySiteUpgradedHeaders(benchmark::State &state)
{
    BenchVarnholt(state, Discharges, false, &TVarnholtSites::UpgradedStatements);
    state.SetLabel("yardstick: BM_VarnholtQuietPeriod");
}
BENCHMARK(BM_VarnholtBySiteUpgradedHeaders)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

} // namespace
