// Seconds and peak memory of printing a 500-page report, each page a heading,
// a 30-row table and a line chart of 300 samples: printed directly to a PDF
// (the yardstick), and through the report archive and the conversion library
// loaded with dlopen, as the report programs print. Each run is a child
// process (ReportPrintChild) whose peak resident memory comes from wait4, so
// that no run inherits the memory of another. Targets: 30 s and 500 MB each.
//
// Besides seconds and peak_MB, the child's own figures say where the memory
// goes: its peak once the document and its 500 charts are built, once the
// document is paginated (each chart drawn into a picture of its own) and
// once the pages are recorded; the charts' pictures' and the recorded
// pages' sums of sizes, the archive's size and the PDF's size. A third figure is the
// conversion alone, by the plain C caller of the library, of the archive a
// run of the archive path left: what converting costs a program that holds
// no document. MB are 2^20 bytes.

#include "testing/uReportProgramRun.h"
#include "testing/uTestSupport.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct TChildRun : TReportProgramResult {
    std::map<std::string, double> Figures; // the child's "name value" lines
};

// Runs the child and takes its "name value" lines.
TChildRun RunChild(std::vector<std::string> arguments)
{
    const std::string program = arguments.front();
    arguments.erase(arguments.begin());
    TChildRun run;
    static_cast<TReportProgramResult &>(run) =
        RunReportProgram(program, arguments, {}, std::filesystem::current_path());
    std::istringstream lines(run.StandardOutput);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name;
        double value = 0;
        if (words >> name >> value)
            run.Figures[name] = value;
    }
    return run;
}

double Mb(double bytes)
{
    return bytes / (1024.0 * 1024.0);
}

void SetCounters(benchmark::State &state, const TChildRun &run)
{
    state.counters["seconds"] = run.Seconds;
    state.counters["peak_MB"] = run.PeakKb / 1024.0;
    const auto figure = [&](const char *name, const char *counter, double scale) {
        if (const auto found = run.Figures.find(name); found != run.Figures.end())
            state.counters[counter] = found->second * scale;
    };
    figure("peak_after_build_kb", "built_peak_MB", 1 / 1024.0);
    figure("peak_after_paginate_kb", "paginated_peak_MB", 1 / 1024.0);
    figure("peak_after_record_kb", "recorded_peak_MB", 1 / 1024.0);
    figure("chart_pictures_bytes", "chart_pictures_MB", Mb(1));
    figure("pictures_bytes", "pictures_MB", Mb(1));
    figure("archive_bytes", "archive_MB", Mb(1));
    figure("pdf_bytes", "pdf_MB", Mb(1));
    for (const char *seconds : {"build_s", "paginate_s", "record_s", "print_s", "archive_write_s", "convert_s"})
        figure(seconds, seconds, 1);
}

// One run of the child in a scratch folder; false (the benchmark skipped)
// unless it printed the 500 pages.
bool PrintInto(benchmark::State &state, const std::string &folder, const std::string &mode, TChildRun &run)
{
    std::vector<std::string> arguments{REPORT_PRINT_CHILD, mode, folder};
    if (mode == "archive")
        arguments.emplace_back(TOBRELLE_LIBRARY);
    run = RunChild(arguments);
    if (run.ExitCode != 0) {
        state.SkipWithError("the report printing child failed");
        return false;
    }
    if (run.Figures["pages"] != 500) {
        state.SkipWithError("the report is not 500 pages long");
        return false;
    }
    return true;
}

void PrintReport(benchmark::State &state, const std::string &mode)
{
    TChildRun run;
    for (auto _ : state) {
        TTempFolder folder;
        if (!PrintInto(state, folder.Path().string(), mode, run))
            return;
        state.SetIterationTime(run.Seconds);
    }
    SetCounters(state, run);
}

void BM_ReportPrintingDirect(benchmark::State &state)
{
    PrintReport(state, "direct");
}
BENCHMARK(BM_ReportPrintingDirect)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_ReportPrintingThroughArchive(benchmark::State &state)
{
    PrintReport(state, "archive");
    state.SetLabel("yardstick: BM_ReportPrintingDirect");
}
BENCHMARK(BM_ReportPrintingThroughArchive)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

// Only the conversion is timed; the archive comes from an untimed run of the
// archive path, whose PDF is removed first.
void BM_ReportPrintingConvertOnly(benchmark::State &state)
{
    TChildRun run;
    for (auto _ : state) {
        TTempFolder folder;
        if (!PrintInto(state, folder.Path().string(), "archive", run))
            return;
        const std::string archive = folder.File("Report.raf");
        const std::string pdf = folder.File("Report.PDF");
        std::filesystem::remove(pdf);
        run = RunChild({TOBRELLE_CONVERT, TOBRELLE_LIBRARY, archive});
        state.SetIterationTime(run.Seconds);
        if (run.ExitCode != 0 || run.Figures["result"] != 0 || !std::filesystem::exists(pdf)) {
            state.SkipWithError("the conversion failed");
            return;
        }
        run.Figures["archive_bytes"] = static_cast<double>(std::filesystem::file_size(archive));
        run.Figures["pdf_bytes"] = static_cast<double>(std::filesystem::file_size(pdf));
    }
    SetCounters(state, run);
    state.SetLabel("yardstick: BM_ReportPrintingDirect");
}
BENCHMARK(BM_ReportPrintingConvertOnly)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

} // namespace
