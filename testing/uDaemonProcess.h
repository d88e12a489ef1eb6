#pragma once

#include "testing/uTestSupport.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// A line of a program's INI file that a daemon fixture writes.
struct TDaemonSetting {
    std::string Section;
    std::string Key;
    std::string Value;
};

// One of the system's programs as a child process of a test, started again
// and again in its base folder (VELTO_HOME, also its working folder) under a
// machine key (VELTO_MACHINE_KEY), without a display and with the test's
// locale pinned. Its standard input is empty; its standard output and error
// (where its operating-system log entries are echoed) go to files of this
// object, appended over all its starts. Every failure raises through the
// fixture's thrower, with a message that names the program ("The report
// server is not running") and, where the program has said why, quotes its
// standard error. The daemon fixtures hold one each and prepare the base
// folder and wait for readiness themselves.
//
// The test's thread only.
class TDaemonProcess {
public:
    // Raises the fixture's own exception with the message; never returns.
    using TThrower = void (*)(const std::string &message);

    struct TSettings {
        std::string Name;  // as the messages call it: "monitoring server"
        std::filesystem::path Program;
        std::filesystem::path Home;
        std::filesystem::path MachineKey;
        // Sets VELTO_MACHINE_KEY in the test's own process too while this
        // object lives, so the test reads and writes the program's
        // credentials store; one such object at a time.
        bool ShareMachineKey = false;
        TThrower Throw = nullptr;
    };

    explicit TDaemonProcess(TSettings settings);
    // Stops a program still running (SIGTERM, then SIGKILL after a minute),
    // then gives the test back its own VELTO_MACHINE_KEY.
    ~TDaemonProcess();
    TDaemonProcess(const TDaemonProcess &) = delete;
    TDaemonProcess &operator=(const TDaemonProcess &) = delete;

    // Starts the program with the arguments, without waiting for anything.
    // The "NAME=value" entries of the environment come last, in place of the
    // test's own of that name (a program reads the first of two entries of
    // one name).
    void Spawn(const std::vector<std::string> &arguments, const std::vector<std::string> &environment);
    // Sends a signal to the running program.
    void Signal(int signal) const;
    // Sends the signal and answers the exit code once the program has ended
    // (128 + n when signal n ended it); raises when it does not end within
    // the time.
    int Stop(int signal, std::chrono::seconds timeout);
    // The exit code of a program that ends by itself, or nothing when it
    // still runs after the time.
    std::optional<int> WaitForExit(std::chrono::seconds timeout);
    // The exit code once the program has ended, collecting it; nothing while
    // it runs (or waits for its end) and when none was started.
    std::optional<int> Reap(bool wait = false);
    bool Running() const { return FPid > 0; }
    pid_t Pid() const { return FPid; }

    // Every file of the base folder's log folder, oldest name first.
    std::string Log() const;
    // The program's standard output and standard error so far.
    std::string Output() const;
    std::string Errors() const;
    // The file of the standard error; it exists from the construction on, so
    // its identity holds over all starts.
    const std::filesystem::path &ErrorFile() const { return FErrorFile; }
    // How many times the standard error so far holds the text.
    int CountInErrors(const std::string &text) const;
    // Waits until the standard error holds the text (count times, counted
    // over all starts); raises when the program ends first or after the time.
    void WaitForErrors(const std::string &text, int count, std::chrono::seconds timeout);
    // Raises the message with the program's standard error so far.
    [[noreturn]] void Fail(const std::string &message) const;
    // Raises the message as it stands.
    [[noreturn]] void Raise(const std::string &message) const;

private:
    // Constant after construction.
    TSettings FSettings;
    TTempFolder FTemp;  // the output files
    std::filesystem::path FOutputFile;
    std::filesystem::path FErrorFile;
    std::optional<std::string> FPreviousMachineKey;  // the test's own, when shared

    pid_t FPid = -1;
};
