#pragma once

#include "KroShare/uKroExceptions.h"
#include "testing/uServiceDaemon.h"

#include <filesystem>
#include <string>
#include <vector>

using namespace kroshare;

class TScratchDatabase;

// The fixture could not start or stop the program; the message says why and
// quotes the program's standard error.
KRO_DECLARE_EXCEPTION(EReportServerDaemonError, Exception);

// The report server CvReportServer as a child process for one test (see
// TServiceDaemon), in a base folder that holds what the report programs
// need: a reports.ini naming the database, the credentials store with the
// database's credentials, a copy of the PDF conversion library and the
// built report programs linked in. Its start is over once "Started." is in
// the operating system's log.
//
// With a folder of its own the fixture sets VELTO_MACHINE_KEY in the test's
// own process while it lives, so the test reads the same store; one such
// fixture at a time. The test's thread only.
class TReportServerDaemon : public TServiceDaemon {
public:
    struct TOptions {
        // A base folder and machine key prepared before, whose credentials
        // store already holds the database's credentials (the monitoring
        // server's fixture); empty: a folder and key of the fixture's own.
        std::filesystem::path Home;
        std::filesystem::path MachineKey;
        // Written into reports.ini after the fixture's own key
        // ("Main"/"Database"), which they may override.
        std::vector<TSetting> Settings;
        std::vector<std::string> Arguments;
        // "NAME=value" entries added to the program's environment last, in
        // place of the test's own of that name (e.g. QT_QPA_PLATFORM).
        std::vector<std::string> Environment;
    };

    // Prepares the folder from the shipped reports.ini; starts nothing. The
    // database must outlive the fixture.
    TReportServerDaemon(const TScratchDatabase &database, TOptions options);
    explicit TReportServerDaemon(const TScratchDatabase &database);

    // The report programs linked into the base folder from the build.
    static const std::vector<std::string> &ReportPrograms();
};
