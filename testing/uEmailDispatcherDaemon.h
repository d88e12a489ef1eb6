#pragma once

#include "KroShare/uKroExceptions.h"
#include "testing/uServiceDaemon.h"

#include <filesystem>
#include <string>
#include <vector>

using namespace kroshare;

// The fixture could not start or stop the program; the message says why and
// quotes the program's standard error.
KRO_DECLARE_EXCEPTION(EEmailDispatcherDaemonError, Exception);

// The e-mail dispatcher CvEmailDispatcher as a child process for one test
// (see TServiceDaemon), in a base folder holding the test's
// CvEmailDispatcher.ini and, when the test gives an SMTP account, the
// credentials store with it (slots 5 and 6). Its start is over once
// "Service started." is in the operating system's log; its log is its own
// CvEmailDispatcher.log.
//
// With a folder of its own the fixture sets VELTO_MACHINE_KEY in the test's
// own process while it lives, so the test reads the same store; one such
// fixture at a time. The test's thread only.
class TEmailDispatcherDaemon : public TServiceDaemon {
public:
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
        // Starts from deploy/CvEmailDispatcher.ini of VELTO_SOURCE_DIR.
        bool ShippedSettings = false;
    };

    // Prepares the folder; starts nothing.
    explicit TEmailDispatcherDaemon(TOptions options);
    TEmailDispatcherDaemon();
};
