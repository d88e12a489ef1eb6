#pragma once

#include "testing/uReportStandIns.h"
#include "testing/uTestSupport.h"

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// A stand-in for the controller configuration program: a shell script
// "Ostrel" in a folder, with "Ostrel.version" beside it holding the version
// the test chooses (none: no version file). Each run records its arguments
// in "ostrel-runs/<pid>.args" beside it, one a line, and stays until the
// test tells it to exit. The destructor tells every run still there to exit
// and waits for it to go; the launcher that started it reaps it.
//
// The test's thread only.
class TOstrelStandIn {
public:
    struct TRun {
        pid_t Pid = 0;
        std::vector<std::string> Arguments;  // without the program

        std::string Joined() const
        {
            std::string text;
            for (const std::string &argument : Arguments)
                text += (text.empty() ? "" : " ") + argument;
            return text;
        }
    };

    explicit TOstrelStandIn(const std::filesystem::path &folder, std::optional<std::string> version = "1.8.0.13")
        : FFolder(folder), FRuns(folder / "ostrel-runs")
    {
        std::filesystem::create_directories(FRuns);
        {
            std::ofstream script(Program(), std::ios::trunc);
            script << "#!/bin/sh\n"
                      "runs=\"$(dirname \"$0\")/ostrel-runs\"\n"
                      "run=\"$runs/$$\"\n"
                      "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$run.part\"\n"
                      "mv \"$run.part\" \"$run.args\"\n"
                      "while [ ! -e \"$run.exit\" ]; do sleep 0.02; done\n"
                      "exit \"$(cat \"$run.exit\")\"\n";
        }
        std::filesystem::permissions(Program(), std::filesystem::perms::owner_all |
                                                    std::filesystem::perms::group_read |
                                                    std::filesystem::perms::group_exec);
        SetVersion(std::move(version));
    }
    ~TOstrelStandIn()
    {
        for (const TRun &run : Runs()) {
            Exit(run.Pid);
            standins::WaitUntilGone(run.Pid, std::chrono::seconds(5));
        }
        std::error_code error;
        std::filesystem::remove_all(FRuns, error);
        std::filesystem::remove(Program(), error);
        std::filesystem::remove(VersionFile(), error);
    }
    TOstrelStandIn(const TOstrelStandIn &) = delete;
    TOstrelStandIn &operator=(const TOstrelStandIn &) = delete;

    std::filesystem::path Program() const { return FFolder / "Ostrel"; }
    std::filesystem::path VersionFile() const { return FFolder / "Ostrel.version"; }

    // The version file's text from now on; none removes the file.
    void SetVersion(const std::optional<std::string> &version)
    {
        if (version)
            WriteWholeFile(VersionFile(), *version + "\n");
        else
            std::filesystem::remove(VersionFile());
    }

    // The runs that have recorded their arguments, in the order they did.
    std::vector<TRun> Runs() const
    {
        std::vector<std::pair<std::filesystem::file_time_type, TRun>> found;
        for (const auto &entry : std::filesystem::directory_iterator(FRuns)) {
            if (entry.path().extension() != ".args")
                continue;
            TRun run{static_cast<pid_t>(std::stol(entry.path().stem().string())), {}};
            std::ifstream in(entry.path());
            for (std::string line; std::getline(in, line);)
                run.Arguments.push_back(line);
            found.emplace_back(entry.last_write_time(), std::move(run));
        }
        std::ranges::sort(found, [](const auto &a, const auto &b) { return a.first < b.first; });
        std::vector<TRun> runs;
        for (auto &[time, run] : found)
            runs.push_back(std::move(run));
        return runs;
    }
    // Waits (in real time) until `count` runs have recorded their arguments.
    std::optional<std::vector<TRun>> WaitForRuns(std::size_t count,
                                                 std::chrono::milliseconds limit = std::chrono::seconds(20)) const
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (true) {
            std::vector<TRun> runs = Runs();
            if (runs.size() >= count)
                return runs;
            if (std::chrono::steady_clock::now() >= end)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // Tells the run to exit with the code.
    void Exit(pid_t pid, int code = 0) const
    {
        WriteWholeFile(FRuns / (std::to_string(pid) + ".exit"), std::to_string(code) + "\n");
    }
    // Whether the run's process has gone (or waits only to be reaped).
    static bool Gone(pid_t pid) { return standins::ProcessGone(pid); }

private:
    const std::filesystem::path FFolder;
    const std::filesystem::path FRuns;
};
