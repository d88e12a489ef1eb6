#pragma once

#include "KroShare/uKroExceptions.h"
#include "testing/uServiceDaemon.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace kroshare;

class TEmailDispatcherDaemon;
class TReportServerDaemon;
class TScratchDatabase;

// The fixture could not start or stop the program; the message says why and
// quotes the program's standard error.
KRO_DECLARE_EXCEPTION(EServerDaemonError, Exception);

// The monitoring server CvMonitorServer as a child process for one test
// (see TServiceDaemon), against a server-kind scratch database, in a base
// folder of the test's own (VELTO_HOME) under a machine key of its own
// (VELTO_MACHINE_KEY): the folder holds a CvMonitorServer.ini with a free
// port on 127.0.0.1 and the database, and a credentials store with the
// database credentials and the GLOBAL password. Its start is over once it
// listens on its port.
//
// The fixture sets VELTO_MACHINE_KEY in the test's own process while it
// lives, so the test reads and writes the same credentials store; one
// fixture at a time. The test's thread only.
class TServerDaemon : public TServiceDaemon {
public:
    struct TOptions {
        // A base folder and machine key prepared before (e.g. by the set-up
        // script); empty: folders of the fixture's own.
        std::filesystem::path Home;
        std::filesystem::path MachineKey;
        // Writes the database credentials and GlobalPassword (none when
        // empty) into the store.
        bool StoreCredentials = true;
        std::string GlobalPassword = "Gl0bal-Test-Pa55word";
        // Written into CvMonitorServer.ini after the fixture's own keys
        // (PORT, LOCAL_HOST_ONLY, DATABASE), which they may override.
        std::vector<TSetting> Settings;
        // Copies the shipped index profile (deploy/IndexScript.INI of
        // VELTO_SOURCE_DIR) into the base folder.
        bool IndexProfile = false;
        // Starts from the shipped settings files: copies deploy/CvMonitorServer.ini
        // (and, with EmailDispatcher, deploy/CvEmailDispatcher.ini) of
        // VELTO_SOURCE_DIR into the base folder before the fixture's keys and
        // the test's settings are written over them.
        bool ShippedSettings = false;
        std::vector<std::string> Arguments;
        // JOURNAL_STREAM as systemd sets it for a unit whose output is the
        // journal: none, naming the program's standard error, or naming
        // another stream (inherited, standard error redirected since).
        enum class TJournal { None, StandardError, Other } Journal = TJournal::None;
        // "NAME=value" entries added to the program's environment last, in
        // place of the test's own of that name, e.g. QT_QPA_PLATFORM=offscreen
        // for the window mode or a PATH that finds stand-in programs first.
        std::vector<std::string> Environment;
        // Also runs the report server CvReportServer in the same base folder
        // (see TReportServerDaemon): Start starts it once the monitoring
        // server listens, Stop stops it after the monitoring server.
        bool ReportServer = false;
        // Also runs the e-mail dispatcher CvEmailDispatcher in the same base
        // folder under the same machine key (see TEmailDispatcherDaemon):
        // Start starts it once the monitoring server listens and waits for
        // its start, Stop stops it before the monitoring server.
        bool EmailDispatcher = false;
        // Written into the dispatcher's CvEmailDispatcher.ini; every other
        // key keeps the dispatcher's default.
        std::vector<TSetting> EmailDispatcherSettings;
        // The dispatcher's SMTP account, stored beside the database
        // credentials when the user is not empty.
        std::string SmtpUser;
        std::string SmtpPassword;
        // Also runs these service programs (see TServiceDaemon) in the same
        // base folder under the same machine key, so they find the server's
        // database and folders: the server's folder, key and ShippedSettings
        // stand in place of those of each service's options. Start starts
        // them in this order once the monitoring server listens and waits
        // for each one's start; Stop stops them in the reverse order before
        // the monitoring server.
        std::vector<TServiceDaemon::TOptions> Services;
    };

    // Prepares the folder; starts nothing. The database must outlive the
    // fixture.
    TServerDaemon(const TScratchDatabase &database, TOptions options);
    explicit TServerDaemon(const TScratchDatabase &database);
    // Stops the programs still running: those of the options beside it
    // first.
    ~TServerDaemon() override;

    // Starts the program and returns once it listens on its port and the
    // programs of the options beside it have started; raises when one ends
    // first or does not get ready within the time (180 s unless given).
    void Start(std::optional<std::chrono::seconds> timeout = std::nullopt) override;
    void Spawn() override;
    // Stops the programs of the options beside it as Services tells, and
    // answers the monitoring server's exit code (150 s each unless given).
    int Stop(int signal = SIGTERM, std::optional<std::chrono::seconds> timeout = std::nullopt) override;

    // The program's port; a start moves it when another program has taken
    // it since the last stop.
    int Port() const { return FPort; }
    const std::string &GlobalPassword() const { return FGlobalPassword; }
    // The report server of the option, else nullptr.
    TReportServerDaemon *ReportServer() const { return FReportServer.get(); }
    // The e-mail dispatcher of the option, else nullptr.
    TEmailDispatcherDaemon *EmailDispatcher() const { return FEmailDispatcher.get(); }
    // The service of Services[index].
    TServiceDaemon &Service(std::size_t index) const { return *FServices.at(index); }

private:
    TServerDaemon(const TScratchDatabase &database, TOptions options, int port);
    static std::vector<TCredential> ServerCredentials(const TScratchDatabase &database,
                                                      const std::string &globalPassword);
    // Writes a port chosen anew into the settings file.
    void MovePort();

    // Constant after construction.
    TOptions::TJournal FJournal;
    std::string FGlobalPassword;

    // Moved by a start when another program has taken it.
    int FPort = 0;
    // The programs beside the monitoring server, which, declared in the
    // fixture above its own process, stop before it.
    std::unique_ptr<TReportServerDaemon> FReportServer;
    std::unique_ptr<TEmailDispatcherDaemon> FEmailDispatcher;
    std::vector<std::unique_ptr<TServiceDaemon>> FServices;
};
