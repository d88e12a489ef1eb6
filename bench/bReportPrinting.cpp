// Seconds and peak memory of printing a 500-page report, each page a heading,
// a 30-row table and a line chart of 300 samples: printed directly to a PDF
// (the yardstick), and through the report archive and the conversion library
// loaded with dlopen, as the report programs print. Each run is a child
// process (ReportPrintChild) whose peak resident memory comes from wait4, so
// that no run inherits the memory of another. Targets: 30 s and 500 MB each.
//
// Besides seconds and peak_MB, the child's own figures say where the memory
// goes: its peak once the document and its 500 charts are built (before any
// page is recorded), and once the pages are recorded; on the archive path
// the resident size once the recorded pages were let go and the peak of the
// conversion from there;
// the recorded pictures' sum of sizes, the archive's size and the PDF's size.
// MB are 2^20 bytes.

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace {

struct TChildRun {
    int ExitCode = -1;
    double Seconds = 0;
    double PeakKb = 0;
    std::map<std::string, double> Figures; // the child's "name value" lines
};

// A scratch folder for the run's files, removed with everything in it.
class TScratchFolder {
public:
    TScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ReportPrintingXXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::filesystem::filesystem_error("mkdtemp", std::error_code(errno, std::generic_category()));
        FPath = pattern;
    }
    ~TScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    TScratchFolder(const TScratchFolder &) = delete;
    TScratchFolder &operator=(const TScratchFolder &) = delete;

    const std::string &Path() const { return FPath; }

private:
    std::string FPath;
};

// Runs the child with its standard output on a pipe and waits for it.
TChildRun RunChild(std::vector<std::string> arguments)
{
    TChildRun run;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    std::string output;
    if (spawned == 0) {
        char buffer[4096];
        ssize_t count;
        while ((count = read(pipeFds[0], buffer, sizeof buffer)) > 0 || (count < 0 && errno == EINTR))
            if (count > 0)
                output.append(buffer, static_cast<std::size_t>(count));
    }
    close(pipeFds[0]);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.PeakKb = static_cast<double>(usage.ru_maxrss);
    std::istringstream lines(output);
    std::string name;
    double value = 0;
    while (lines >> name >> value)
        run.Figures[name] = value;
    return run;
}

double Mb(double bytes)
{
    return bytes / (1024.0 * 1024.0);
}

void PrintReport(benchmark::State &state, std::vector<std::string> arguments)
{
    TChildRun run;
    for (auto _ : state) {
        TScratchFolder folder;
        arguments.insert(arguments.begin() + 2, folder.Path());
        run = RunChild(arguments);
        arguments.erase(arguments.begin() + 2);
        state.SetIterationTime(run.Seconds);
        if (run.ExitCode != 0) {
            state.SkipWithError("the report printing child failed");
            return;
        }
        if (run.Figures["pages"] != 500) {
            state.SkipWithError("the report is not 500 pages long");
            return;
        }
    }
    state.counters["seconds"] = run.Seconds;
    state.counters["peak_MB"] = run.PeakKb / 1024.0;
    state.counters["built_peak_MB"] = run.Figures["peak_after_build_kb"] / 1024.0;
    state.counters["recorded_peak_MB"] = run.Figures["peak_after_record_kb"] / 1024.0;
    state.counters["pictures_MB"] = Mb(run.Figures["pictures_bytes"]);
    state.counters["pdf_MB"] = Mb(run.Figures["pdf_bytes"]);
    state.counters["build_s"] = run.Figures["build_s"];
    state.counters["record_s"] = run.Figures["record_s"];
    for (const char *figure : {"print_s", "archive_write_s", "convert_s"})
        if (run.Figures.contains(figure))
            state.counters[figure] = run.Figures[figure];
    if (run.Figures.contains("convert_peak_kb")) {
        state.counters["before_convert_MB"] = run.Figures["rss_before_convert_kb"] / 1024.0;
        state.counters["convert_peak_MB"] = run.Figures["convert_peak_kb"] / 1024.0;
    }
    if (run.Figures.contains("archive_bytes"))
        state.counters["archive_MB"] = Mb(run.Figures["archive_bytes"]);
}

void BM_ReportPrintDirect(benchmark::State &state)
{
    PrintReport(state, {REPORT_PRINT_CHILD, "direct"});
}
BENCHMARK(BM_ReportPrintDirect)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_ReportPrintThroughArchive(benchmark::State &state)
{
    PrintReport(state, {REPORT_PRINT_CHILD, "archive", TOBRELLE_LIBRARY});
    state.SetLabel("yardstick: BM_ReportPrintDirect");
}
BENCHMARK(BM_ReportPrintThroughArchive)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

} // namespace
