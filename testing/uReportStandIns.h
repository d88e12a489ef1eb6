#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What a stand-in for a report program does when the report server starts
// it. Every stand-in first writes its pid to "run_<item>.pid" in its folder.
enum class TStandInAction {
    // Writes "run_<item>.args": one line per argument with the program as
    // the first, then its nice value; exits.
    RecordArguments,
    // Writes "Out_<item>.pdf" beside its parameter file and its path to
    // "run_<item>.out"; exits. The test records the outcome on the item.
    WriteReport,
    // Starts a sleeping child of its own (pid in "run_<item>.child") and waits.
    SleepWithChild,
    // Exits at once without an outcome.
    ExitWithoutOutcome,
    // Marked executable but cannot be executed (a missing interpreter).
    NotAProgram,
};

// Small shell scripts under a report program's name in a test's base
// folder, and what they leave. The test's thread only.
namespace standins {

// Writes the program `name` into the folder, mode 0755; answers its path.
std::filesystem::path Write(const std::filesystem::path &folder, const std::string &name, TStandInAction action);

// Waits for the file "run_<item>.<kind>" to be complete (ends with a
// newline); none after the limit.
std::optional<std::vector<std::string>> WaitForLines(const std::filesystem::path &folder, int item,
                                                     const std::string &kind,
                                                     std::chrono::milliseconds limit = std::chrono::seconds(20));

// Whether the process has gone (or is only a zombie left for its parent).
bool ProcessGone(pid_t pid);
// Waits until ProcessGone; false after the limit.
bool WaitUntilGone(pid_t pid, std::chrono::milliseconds limit = std::chrono::seconds(20));

} // namespace standins
