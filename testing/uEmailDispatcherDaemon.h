#pragma once

#include "KroShare/uKroExceptions.h"
#include "testing/uDaemonProcess.h"
#include "testing/uTestSupport.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// The fixture could not start or stop the program; the message says why and
// quotes the program's standard error.
KRO_DECLARE_EXCEPTION(EEmailDispatcherDaemonError, Exception);

// The e-mail dispatcher CvEmailDispatcher as a child process for one test,
// in a base folder (VELTO_HOME) holding the test's CvEmailDispatcher.ini and,
// when the test gives an SMTP account, the credentials store with it (slots
// 5 and 6) under a machine key (VELTO_MACHINE_KEY). The program runs without
// a display; its standard output and error (where its operating-system log
// entries are echoed) go to files of the fixture.
//
// With a folder of its own the fixture sets VELTO_MACHINE_KEY in the test's
// own process while it lives, so the test reads the same store; one such
// fixture at a time. The test's thread only.
class TEmailDispatcherDaemon {
public:
    using TSetting = TDaemonSetting;

    struct TOptions {
        // A base folder and machine key prepared before (the monitoring
        // server's fixture); empty: a folder and key of the fixture's own.
        std::filesystem::path Home;
        std::filesystem::path MachineKey;
        // Written into CvEmailDispatcher.ini; every other key keeps its default.
        std::vector<TSetting> Settings;
        // Stored in the credentials store when the user is not empty.
        std::string SmtpUser;
        std::string SmtpPassword;
        std::vector<std::string> Arguments;
        // "NAME=value" entries added to the program's environment last, in
        // place of the test's own of that name (e.g. VELTO_SMTP_CA_FILE).
        std::vector<std::string> Environment;
    };

    // Prepares the folder; starts nothing.
    explicit TEmailDispatcherDaemon(TOptions options = {});
    // Stops a program still running (SIGTERM, then SIGKILL after a minute).
    ~TEmailDispatcherDaemon();
    TEmailDispatcherDaemon(const TEmailDispatcherDaemon &) = delete;
    TEmailDispatcherDaemon &operator=(const TEmailDispatcherDaemon &) = delete;

    // Starts the program and returns once its start is in its log and in the
    // operating system's log ("Service started."); raises when it ends first
    // or does not start within the time.
    void Start(std::chrono::seconds timeout = std::chrono::seconds(60));
    // Starts the program without waiting for anything.
    void Spawn() { FProcess.Spawn(FOptions.Arguments, FOptions.Environment); }
    void Signal(int signal) const { FProcess.Signal(signal); }
    // Sends the signal and answers the exit code once the program has ended
    // (128 + n when signal n ended it); raises when it does not end within
    // the time.
    int Stop(int signal = SIGTERM, std::chrono::seconds timeout = std::chrono::seconds(60))
    {
        return FProcess.Stop(signal, timeout);
    }
    std::optional<int> WaitForExit(std::chrono::seconds timeout) { return FProcess.WaitForExit(timeout); }
    bool Running() const { return FProcess.Running(); }
    pid_t Pid() const { return FProcess.Pid(); }

    const std::filesystem::path &Home() const { return FHome; }
    std::filesystem::path SettingsFile() const { return FHome / "CvEmailDispatcher.ini"; }
    // The dispatcher's own log, CvEmailDispatcher.log of the log folder "LOG".
    std::string Log() const;
    std::string Output() const { return FProcess.Output(); }
    std::string Errors() const { return FProcess.Errors(); }
    int CountInErrors(const std::string &text) const { return FProcess.CountInErrors(text); }
    void WaitForErrors(const std::string &text, int count = 1, std::chrono::seconds timeout = std::chrono::seconds(60))
    {
        FProcess.WaitForErrors(text, count, timeout);
    }

private:
    // Constant after construction.
    TOptions FOptions;
    TTempFolder FTemp;  // the base folder unless one was given
    std::filesystem::path FHome;
    std::filesystem::path FMachineKey;

    // Declared after the folders: the program stops before they go.
    TDaemonProcess FProcess;
};
