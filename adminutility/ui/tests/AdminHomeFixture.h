#pragma once

#include "KroShare/uIniFile.h"
#include "KroShare/uVeltoSecurity.h"
#include "testing/uMaintenanceDatabase.h"
#include "adminutility/ui/uMainForm.h"
#include "testing/uFakeServiceControl.h"
#include "testing/uScriptedDialogs.h"
#include "testing/uTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace kroshare;

namespace adminutility {

// The program's main window over a base folder (VELTO_HOME) of the shipped
// settings files, the server's database a scratch database on the local
// server with one site, and a credentials store holding its account. The
// utility's own file lists the settings files, then whatever the test adds
// (a [Services] section, say). A test runs on one thread; the environment
// variables it sets hold for the test's life.
class AdminHomeFixture : public MaintenanceDatabase {
protected:
    explicit AdminHomeFixture(const std::string &moreUtilitySettings = {})
    {
        namespace fs = std::filesystem;
        ::setenv("VELTO_HOME", FTemp.Path().c_str(), 1);
        ::setenv("VELTO_MACHINE_KEY", FTemp.File("machine.key").c_str(), 1);
        const fs::path deploy = fs::path(std::getenv("VELTO_SOURCE_DIR")) / "deploy";
        for (const char *name : {"CvMonitorServer.ini", "CvEmailDispatcher.ini", "Exporter.ini"})
            fs::copy_file(deploy / name, FTemp / name);
        WriteWholeFile(FTemp / "CvTobrelle.ini", "[PDF]\r\nfont_encoding=Unicode\r\n");
        TIniFile(FTemp.File("CvMonitorServer.ini")).WriteString("SERVER", "DATABASE", Params().Database);
        WriteWholeFile(FTemp / "VeltoAdminUtility.ini",
                       "[Ini]\nCvMonitorServer=" + FTemp.File("CvMonitorServer.ini") +
                           "\nCvEmailDispatcher=" + FTemp.File("CvEmailDispatcher.ini") +
                           "\nCvExporter=" + FTemp.File("Exporter.ini") + "\nCvReportUtils=" + FTemp.File("CvTobrelle.ini") +
                           "\n" + moreUtilitySettings);
        TVeltoSecurity store(FTemp.File("security.dat"));
        store.WriteData(VeltoSecuritySlot::DatabaseUser, Params().User);
        store.WriteData(VeltoSecuritySlot::DatabasePassword, Params().Password);
        store.SaveToFile();
        StoreMonitor("North Hall");
    }
    ~AdminHomeFixture() override
    {
        ::unsetenv("VELTO_HOME");
        ::unsetenv("VELTO_MACHINE_KEY");
    }

    // The window's options over this folder, its dialogs and services the
    // fixture's; no timers run.
    TMainFormOptions Options()
    {
        TMainFormOptions options;
        options.IniFileName = FTemp.File("VeltoAdminUtility.ini");
        options.Environment.Dialogs = &FDialogs;
        options.Environment.ServiceControl = FServices;
        options.Environment.UnitFolder = FTemp.File("units");
        options.Environment.RunTimers = false;
        return options;
    }

    TTempFolder FTemp;
    TScriptedDialogs FDialogs;
    std::shared_ptr<TFakeServiceControl> FServices = std::make_shared<TFakeServiceControl>();
};

} // namespace adminutility
