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

using namespace kroshare;

class TScratchDatabase;

// The fixture could not start or stop the program; the message says why and
// quotes the program's standard error.
KRO_DECLARE_EXCEPTION(EServiceDaemonError, Exception);

// A service program that reads its settings from one INI file of its base
// folder, shipped under the same name in deploy/.
struct TServiceProgram {
    std::string Name;  // as the messages call it: "export service"
    std::filesystem::path Path;
    std::string SettingsFile;  // "Exporter.ini"
    // Its line in the operating system's log that ends its start.
    std::string StartedLine = ": Started.\n";
    // How long a start and a stop may take where the test gives no time.
    std::chrono::seconds StartTime = std::chrono::seconds(120);
    std::chrono::seconds StopTime = std::chrono::seconds(120);
    // Its own file in the log folder "LOG"; empty: every file there is its.
    std::string LogFile;
};

// The import service CvImporter and the export service CvExporter as built.
TServiceProgram ImportService();
TServiceProgram ExportService();

// A service program as a child process for one test, in a base folder
// (VELTO_HOME) holding the test's settings file and the credentials store
// with the database's credentials under a machine key (VELTO_MACHINE_KEY).
// The program runs without a display; its standard output and error (where
// its operating-system log entries are echoed) go to files of the fixture.
// Its start is over once its first line in the operating system's log,
// "Started.", is there.
//
// The daemon fixtures of the other programs build on this one: each gives
// its program, what its base folder holds beyond the test's settings, and,
// where a line of the log does not tell, its own readiness check.
//
// With a folder of its own the fixture sets VELTO_MACHINE_KEY in the test's
// own process while it lives, so the test reads the same store; one such
// fixture at a time. The test's thread only.
class TServiceDaemon {
public:
    using TSetting = TDaemonSetting;

    struct TOptions {
        TServiceProgram Program;
        // A base folder and machine key prepared before, whose credentials
        // store already holds the database's credentials and whose
        // CvMonitorServer.ini names the database (the monitoring server's
        // fixture); empty: a folder and key of the fixture's own, with
        // "Main"/"Database" naming the database.
        std::filesystem::path Home;
        std::filesystem::path MachineKey;
        // Written into the settings file; every other key keeps its default.
        std::vector<TSetting> Settings;
        // Copies the program's shipped settings file from deploy/ of
        // VELTO_SOURCE_DIR into the base folder before the settings are
        // written over it.
        bool ShippedSettings = false;
        // The program's arguments, e.g. "-passinterval=200".
        std::vector<std::string> Arguments;
        // "NAME=value" entries added to the program's environment last, in
        // place of the test's own of that name (e.g. QT_QPA_PLATFORM).
        std::vector<std::string> Environment;
    };

    // A slot of the credentials store and the text it gets.
    struct TCredential {
        int Slot;
        std::string Value;
    };

    // What a fixture of another program puts into the base folder beyond
    // the options, and how it fails.
    struct TPreparation {
        // Written into the credentials store (its other slots kept) when
        // there are any.
        std::vector<TCredential> Credentials;
        // The fixture's own keys of the settings file, written before the
        // options' settings, which may override them.
        std::vector<TSetting> Settings;
        // Sets VELTO_MACHINE_KEY in the test's process even where the
        // options give a key.
        bool ShareMachineKey = false;
        // Raises the fixture's own exception.
        TDaemonProcess::TThrower Throw = nullptr;
    };

    // Prepares the folder; starts nothing. The database must outlive the
    // fixture.
    TServiceDaemon(const TScratchDatabase &database, TOptions options);
    // Stops a program still running (SIGTERM, then SIGKILL after a minute).
    virtual ~TServiceDaemon();
    TServiceDaemon(const TServiceDaemon &) = delete;
    TServiceDaemon &operator=(const TServiceDaemon &) = delete;

    // Starts the program and returns once it is ready (its StartedLine is in
    // the operating system's log); raises when it ends first or is not
    // ready within the time (the program's StartTime unless given).
    virtual void Start(std::optional<std::chrono::seconds> timeout = std::nullopt);
    // Starts the program without waiting for anything.
    virtual void Spawn();
    // Sends a signal to the running program.
    void Signal(int signal) const { FProcess.Signal(signal); }
    // Sends the signal and answers the exit code once the program has ended
    // (128 + n when signal n ended it); raises when it does not end within
    // the time (the program's StopTime unless given).
    virtual int Stop(int signal = SIGTERM, std::optional<std::chrono::seconds> timeout = std::nullopt);
    // The exit code of a program that ends by itself, or nothing when it
    // still runs after the time.
    std::optional<int> WaitForExit(std::chrono::seconds timeout) { return FProcess.WaitForExit(timeout); }
    bool Running() const { return FProcess.Running(); }
    // The running program's process id (-1 while none runs).
    pid_t Pid() const { return FProcess.Pid(); }

    const std::filesystem::path &Home() const { return FHome; }
    const std::filesystem::path &MachineKey() const { return FMachineKey; }
    std::filesystem::path SettingsFile() const { return FHome / FOptions.Program.SettingsFile; }
    // The program's log: its LogFile, else every file of the log folder
    // "LOG", oldest name first.
    std::string Log() const;
    // The program's standard output and standard error so far, over all its
    // starts.
    std::string Output() const { return FProcess.Output(); }
    std::string Errors() const { return FProcess.Errors(); }
    int CountInErrors(const std::string &text) const { return FProcess.CountInErrors(text); }
    // Waits until the standard error holds the text (count times, counted
    // over all starts); raises when the program ends first or after the time.
    void WaitForErrors(const std::string &text, int count = 1, std::chrono::seconds timeout = std::chrono::seconds(60))
    {
        FProcess.WaitForErrors(text, count, timeout);
    }

protected:
    TServiceDaemon(TOptions options, TPreparation preparation);
    // These options for the program from a fixture's own, which name the
    // fields they share with these alike.
    template <typename TOwnOptions>
    static TOptions OptionsFor(TServiceProgram program, const TOwnOptions &own, bool shippedSettings)
    {
        return {.Program = std::move(program),
                .Home = own.Home,
                .MachineKey = own.MachineKey,
                .Settings = own.Settings,
                .ShippedSettings = shippedSettings,
                .Arguments = own.Arguments,
                .Environment = own.Environment};
    }
    // The database's credentials, for a store of the fixture's own.
    static std::vector<TCredential> DatabaseCredentials(const TScratchDatabase &database);

    const TOptions &Options() const { return FOptions; }
    TDaemonProcess &Process() { return FProcess; }
    // Copies the file of the source tree's deploy/ into the base folder.
    void CopyShippedFile(const std::string &name) const;

private:
    static TPreparation OwnFolderPreparation(const TScratchDatabase &database, bool ownFolder);

    // Constant after construction.
    TOptions FOptions;
    TTempFolder FTemp;  // the base folder unless one was given
    std::filesystem::path FHome;
    std::filesystem::path FMachineKey;

    // Declared after the folders: the program stops before they go.
    TDaemonProcess FProcess;
};
