// Seconds, peak memory, pages and SQL statements of the dashboard log
// report, each run the Yarrowin program as a child process started as the
// report server starts it, its figures from the runner; MB are 2^20 bytes.
//
// Every controller ("R3300=-2") of a database of 10 controllers with 4
// strings of 40 blocks each, whose reading-status permanent logs hold a
// year of lines: per string and day an ambient temperature reading of the
// string and a block's voltage or ohmic value reading, about 500 pages. The
// year is printed by date and by string, each directly and through the
// report archive and the conversion library. Targets: 30 s and 500 MB each.
//
// The yardstick is the same program on the same controllers for a single
// day without lines, in the same database and run: what starting,
// attaching, reading the controllers and printing a head per controller
// cost, so the difference shows what the lines cost. The statements are
// counted in a run of their own through a trace session of the server
// (bench/uStatementTrace.h), so the trace's cost stays out of the timed run;
// the bench's own statements, counted through the same session before
// anything is measured, check the count. The database has the shipped
// indexes of inputs, site records and permanent logs (controller and date),
// as a server's has. The seeding's seconds come with the figures.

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
#include "model/measurements/uReadingStatusPermanentLog.h"
#include "model/sites/uSiteInfo.h"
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
#include <map>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

constexpr int Controllers = 10;
constexpr int Strings = 4;
constexpr int Blocks = 40;
constexpr int Days = 365;

// The period a run asks for.
struct TPeriod {
    TDateTime Start;
    TDateTime End;
};

// The controller's lines of the year from firstDay: per string and day the
// ambient temperature at 06:00 (above its limit every fifth day) and, at
// 06:00 plus the string's minutes, a block's voltage on even days or its
// ohmic value on odd ones, outside its limits, the string in one of the
// states in turn.
long SeedLogs(TReportDatabase &db, int controller, TDateTime firstDay)
{
    static const char *const States[] = {"Float", "Charge", "Discharge", "Idle", "Invalid"};
    std::vector<TReportPermanentLogSeed> logs;
    for (int day = 0; day < Days; ++day)
        for (int string = 1; string <= Strings; ++string) {
            const std::string state = States[(day + string) % 5];
            const TDateTime at = firstDay + day + 0.25;
            logs.push_back({.StringNumber = string, .MBNumber = 0, .ReadingType = 2,
                            .ReadingValue = day % 5 == 0 ? 27.5 : 21.0 + 0.1 * string, .LowLimit = 15,
                            .HighLimit = 25, .LogDate = at, .StringState = state});
            const int block = 1 + (day * 7 + string) % Blocks;
            const TDateTime later = at + string / 1440.0;
            if (day % 2 == 0)
                logs.push_back({.StringNumber = string, .MBNumber = block, .ReadingType = 1,
                                .ReadingValue = 14.1 + 0.01 * block, .LowLimit = 12.5F, .HighLimit = 13.75F,
                                .LogDate = later, .StringState = state});
            else
                logs.push_back({.StringNumber = string, .MBNumber = block, .ReadingType = 5,
                                .ReadingValue = 2450.0 + block, .LowLimit = 1900, .HighLimit = 2300,
                                .LogDate = later, .StringState = state});
        }
    db.AddReadingStatusPermanentLogs(controller, logs);
    return static_cast<long>(logs.size());
}

// One database for every benchmark of the process.
struct TYarrowinSites {
    TYarrowinSites()
        : Folder(Database.Database(), TOBRELLE_LIBRARY,
                 {{"Main", "Database", Database.Database().Params().Database}}),
          Statements(Database.Database().Params(), Database.Database().FilePath(), YARROWIN_PROGRAM),
          BenchStatements(Database.Database().Params(), Database.Database().FilePath(),
                          std::filesystem::read_symlink("/proc/self/exe"))
    {
        const TFbConnectionParams &params = Database.Database().Params();
        BenchServices().Database().Init(params.Database, params.User, params.Password);
        // The tables the report reads.
        AddShippedIndexes({&TDeviceInput::StaticClass(), &TSiteInfo::StaticClass(), &TReadingStatusPermanentLog::StaticClass()});
        CheckStatementCount(BenchStatements);

        const TDateTime today = StartOfTheDay(Now());
        Year = {today - Days, today - 1};
        const auto seeding = std::chrono::steady_clock::now();
        std::vector<TReportStringSeed> strings;
        for (int number = 1; number <= Strings; ++number)
            strings.push_back({.Number = number, .Name = "String " + std::to_string(number), .Monoblocks = Blocks});
        for (int c = 1; c <= Controllers; ++c) {
            const int controller = Database.AddR3300Site("Exchange " + std::to_string(c));
            Database.AddStrings(controller, strings);
            // The string count is read from the string inputs' connection texts.
            Database.SetConnectionStrings(controller);
            Logs += SeedLogs(Database, controller, Year.Start);
        }
        SeedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - seeding).count();
        // A day a week from now, where there are no lines.
        Quiet = {today + 7, today + 7};
    }

    TReportDatabase Database;
    TReportProgramFolder Folder;
    TStatementTrace Statements;
    TStatementTrace BenchStatements;
    TPeriod Year;
    TPeriod Quiet;
    long Logs = 0;
    std::map<std::string, long> StatementCounts;  // by period, order and printing path
    double SeedSeconds = 0;
};

TYarrowinSites &Sites()
{
    static TYarrowinSites &sites = KeepForTheRun(std::make_unique<TYarrowinSites>());
    return sites;
}

struct TYarrowinRun {
    TReportProgramResult Result;
    TReportItemOutcome Outcome;
    int Pages = 0;
};

// sortOption 0: by date, 1: by string.
TYarrowinRun RunYarrowin(const TPeriod &period, int sortOption)
{
    TYarrowinSites &sites = Sites();
    TTempFolder work;
    const int key = sites.Database.AddReportItem(rtYarrowin, risRequested, "");
    // The program writes "<name>.pdf" beside the parameter file.
    Change<TReportItem>(key, [](TReportItem &item) { item.SetFilename("Dashboard"); });
    const std::string parameters = work.File("Report5_" + std::to_string(key) + ".tmp");
    std::ofstream(parameters, std::ios::binary)
            << "[Report]\r\nStart=" << FormatDateTime("dd/mm/yyyy", period.Start)
            << "\r\nEnd=" << FormatDateTime("dd/mm/yyyy", period.End)
            << " 23:59:59\r\nR3300=-2\r\nFormat=pdf\r\n[Yarrowin]\r\nMBStrings=1,2,3,4\r\nReadingType=1,2,5"
               "\r\nSort option="
            << sortOption << "\r\n";
    TYarrowinRun run;
    run.Result = RunReportProgram(YARROWIN_PROGRAM, {parameters, std::to_string(key)}, sites.Folder.Environment(),
                                  work.Path(), std::chrono::seconds(900));
    run.Outcome = sites.Database.ReadReportItem(key);
    run.Pages = PdfPageCount(work.File("Dashboard.pdf"));
    return run;
}

// A run fails unless it gives at least minimumPages pages.
void BenchYarrowin(benchmark::State &state, TPeriod TYarrowinSites::*which, int sortOption, bool unicode,
                   int minimumPages)
{
    TYarrowinSites *const seeded = SeededSites(state, &Sites);
    if (seeded == nullptr)
        return;
    TYarrowinSites &sites = *seeded;
    const TPeriod &period = sites.*which;
    sites.Folder.WriteSettings({{"Main", "UseUnicode", unicode ? "TRUE" : "FALSE"}});
    const auto failed = [](const TYarrowinRun &run) {
        return run.Result.ExitCode != 0 || run.Outcome.State != risGenerated;
    };
    TYarrowinRun run;
    for (auto _ : state) {
        run = RunYarrowin(period, sortOption);
        if (failed(run) || run.Pages < minimumPages) {
            state.SkipWithError(
                ReportRunFailure(run.Result, run.Outcome, "pages " + std::to_string(run.Pages)).c_str());
            return;
        }
        state.SetIterationTime(run.Result.Seconds);
    }
    // The same run once more, its statements counted; the program reads
    // the same rows each time, so the first repetition's count serves the
    // later ones.
    long &statements = sites.StatementCounts[FormatDateTime("yyyymmdd", period.Start) + "/" +
                                             std::to_string(sortOption) + (unicode ? "/archive" : "/pdf")];
    if (statements == 0) {
        sites.Statements.Start();
        const TYarrowinRun counted = RunYarrowin(period, sortOption);
        statements = sites.Statements.Stop();
        if (failed(counted)) {
            statements = 0;
            state.SkipWithError(("the counted run failed: " + counted.Outcome.Reason).c_str());
            return;
        }
    }
    state.counters["seconds"] = run.Result.Seconds;
    state.counters["peak_MB"] = run.Result.PeakKb / 1024.0;
    state.counters["pages"] = run.Pages;
    state.counters["statements"] = static_cast<double>(statements);
    state.counters["logs"] = static_cast<double>(sites.Logs);
    state.counters["seed_s"] = sites.SeedSeconds;
}

void BM_YarrowinAllControllersQuietDay(benchmark::State &state)
{
    BenchYarrowin(state, &TYarrowinSites::Quiet, 0, false, 1);
}
BENCHMARK(BM_YarrowinAllControllersQuietDay)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_YarrowinByDateDirect(benchmark::State &state)
{
    BenchYarrowin(state, &TYarrowinSites::Year, 0, false, 450);
    state.SetLabel("yardstick: BM_YarrowinAllControllersQuietDay");
}
BENCHMARK(BM_YarrowinByDateDirect)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_YarrowinByDateThroughArchive(benchmark::State &state)
{
    BenchYarrowin(state, &TYarrowinSites::Year, 0, true, 450);
    state.SetLabel("yardstick: BM_YarrowinAllControllersQuietDay");
}
BENCHMARK(BM_YarrowinByDateThroughArchive)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_YarrowinByStringDirect(benchmark::State &state)
{
    BenchYarrowin(state, &TYarrowinSites::Year, 1, false, 450);
    state.SetLabel("yardstick: BM_YarrowinAllControllersQuietDay");
}
BENCHMARK(BM_YarrowinByStringDirect)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_YarrowinByStringThroughArchive(benchmark::State &state)
{
    BenchYarrowin(state, &TYarrowinSites::Year, 1, true, 450);
    state.SetLabel("yardstick: BM_YarrowinAllControllersQuietDay");
}
BENCHMARK(BM_YarrowinByStringThroughArchive)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

} // namespace
