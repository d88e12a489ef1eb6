#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

// What a report program run as a child process left behind.
struct TReportProgramResult {
    int ExitCode = -1;     // -1 when it did not exit by itself
    bool TimedOut = false; // killed after the time limit
    std::string StandardOutput;
    std::string StandardError;
    double Seconds = 0;  // from the start to the end of the child
    double PeakKb = 0;   // the child's own peak resident memory (VmHWM), read while it runs
};

// Runs a report program as the report server starts one: `program` with the
// arguments, in `workingFolder`, with the test's environment plus
// `environment` ("NAME=value" entries replacing inherited ones of the same
// name), QT_QPA_PLATFORM=offscreen and LC_ALL=en_GB.UTF-8 unless given
// there, and no desktop session (DISPLAY and WAYLAND_DISPLAY removed unless
// given). Waits for it to end, killing it after `timeout`. Benchmarks take
// their figures of a program run from here too.
TReportProgramResult RunReportProgram(const std::filesystem::path &program, const std::vector<std::string> &arguments,
                                      const std::vector<std::string> &environment,
                                      const std::filesystem::path &workingFolder,
                                      std::chrono::seconds timeout = std::chrono::seconds(120));

// The page count pdfinfo gives for a PDF a program wrote; 0 when it gives none.
int PdfPageCount(const std::filesystem::path &pdf);
