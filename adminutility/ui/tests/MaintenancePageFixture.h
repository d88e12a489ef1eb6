/*
 * Builds a Configuration page that tests can drive without touching real settings. The constructor
 * lays out environment, credentials and ini files inside one temporary folder; Page() then reads
 * the file-backed models, attaches them to a new form and runs its INITIALIZE command. A test that
 * needs different starting values either rewrites a file before calling Page() or passes a
 * callback that alters the models in memory. From there it reaches widgets through Child(), while
 * FDialogs and FServices take the place of the user and the service manager.
 */
#pragma once

#include "qtplatform/tests/QtTestApplication.h"

#include "testing/uMaintenanceDatabase.h"
#include "services/uDatabaseCredentials.h"
#include "adminutility/uIniFileCvEmailDispatcher.h"
#include "adminutility/uIniFileCvMonitorServer.h"
#include "adminutility/uIniFileCvTobrelle.h"
#include "services/uMaintenanceDatabaseConnection.h"
#include "adminutility/ui/uMaintenanceForm.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uVeltoSecurity.h"
#include "testing/uFakeServiceControl.h"
#include "testing/uScriptedDialogs.h"
#include "testing/uTestSupport.h"

#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

using namespace kroshare;

// The Configuration page over a scratch database of the local server, its
// credentials store in the base folder (VELTO_HOME) holding the server's
// administrator account and a shared-account password, the utility's
// settings with one service (CvMonitorServer) on the fake service manager,
// and the server, e-mail and conversion-library models over files of the
// test. The page's timer is stepped by the test.
class MaintenancePageFixture : public MaintenanceDatabase {
protected:
    static constexpr const char *GlobalPassword = "shared secret";

    MaintenancePageFixture()
    {
        // The home folder has to exist before the store is saved into it, and both variables are
        // set before the store and the page are created. The last setenv argument of 1 replaces a
        // value inherited from the shell.
        std::filesystem::create_directories(FHome);
        ::setenv("VELTO_HOME", FHome.c_str(), 1);
        ::setenv("VELTO_MACHINE_KEY", FMachineKey.c_str(), 1);
        WriteStore(Params().User, Params().Password, GlobalPassword);
        FConnection.SetParameters(Params().Database, Params().User, "fbclient", Params().Password);
        // Email and SupportMailbox hold different addresses, so a mail test can tell the To header
        // from the envelope recipient. Of the three files named under [Ini], only the
        // CvMonitorServer one is written by this constructor.
        WriteWholeFile(FIniFile, "[Maintenance]\r\nPath=" + FMaintenance.string() +
                                     "\r\nEmail=support@example.org\r\nSupportMailbox=data@example.org\r\n"
                                     "[Services]\r\nService0.Process=CvMonitorServer\r\n"
                                     "[Ini]\r\nCvMonitorServer=" + FServerIni.string() +
                                     "\r\nCvEmailDispatcher=" + (FTemp / "CvEmailDispatcher.ini").string() +
                                     "\r\nCvReportUtils=" + (FTemp / "CvTobrelle.ini").string() + "\r\n");
        WriteServerIni(false);
        // The service is registered as stopped.
        FServices->AddService("CvMonitorServer.service", false);
    }
    ~MaintenancePageFixture() override
    {
        // The page goes first, while the variables it ran with are still set. They belong to the
        // whole process, so leaving them set would carry this folder's paths into later tests.
        FPage.reset();
        ::unsetenv("VELTO_HOME");
        ::unsetenv("VELTO_MACHINE_KEY");
    }

    // Fills three slots and saves them to StoreFile(). A test that needs another slot, such as the
    // summary archive password, writes it itself.
    void WriteStore(const std::string &user, const std::string &password, const std::string &global) const
    {
        TVeltoSecurity store(StoreFile());
        store.WriteData(VeltoSecuritySlot::DatabaseUser, user);
        store.WriteData(VeltoSecuritySlot::DatabasePassword, password);
        store.WriteData(VeltoSecuritySlot::GlobalAccountPassword, global);
        store.SaveToFile();
    }
    std::string StoreFile() const { return (FHome / "security.dat").string(); }

    // Page() reads this file into a new server model, so a test that wants laptop mode calls this
    // first.
    void WriteServerIni(bool laptopMode) const
    {
        WriteWholeFile(FServerIni, "[SERVER]\r\nDATABASE=" + services::DatabaseFilePath(Params().Database) +
                                       "\r\nLAPTOP_MODE=" + (laptopMode ? "1" : "0") + "\r\n");
    }

    // The page over fresh models, initialised; `prepare` may change the
    // models first.
    adminutility::TMaintenanceForm &Page(bool admin = false, const std::function<void()> &prepare = {})
    {
        FServer = std::make_unique<adminutility::TIniFileCvMonitorServer>(FServerIni.string());
        FServer->Read();
        FEmail = std::make_unique<adminutility::TIniFileCvEmailDispatcher>((FTemp / "CvEmailDispatcher.ini").string());
        FEmail->Read();
        FReport = std::make_unique<adminutility::TIniFileCvTobrelle>((FTemp / "CvTobrelle.ini").string());
        FReport->Read();
        FPage = std::make_unique<adminutility::TMaintenanceForm>(adminutility::TAdminEnvironment{
            .Dialogs = &FDialogs, .ServiceControl = FServices, .RunTimers = false});
        FPage->SetLocalIniFile(&FIni, FIniFile.string());
        FPage->SetIniFileCvMonitorServer(FServer.get());
        FPage->SetIniFileCvEmailDispatcher(FEmail.get());
        FPage->SetIniFileCvTobrelle(FReport.get());
        // The callback runs after the models have been read and attached but before INITIALIZE, so
        // its values replace those from the files and are in place when the page initialises.
        if (prepare)
            prepare();
        FPage->Execute("INITIALIZE");
        FPage->SetAdmin(admin);
        return *FPage;
    }

    // Looks a widget up by object name and type, so Page() must have been called. A wrong name or
    // type throws, which fails the test with the name instead of dereferencing null.
    template <typename T> T &Child(const char *name)
    {
        T *child = FPage->findChild<T *>(name);
        if (!child)
            throw std::runtime_error(std::string("no ") + name);
        return *child;
    }

    // A picture of the page, to look at.
    void Screenshot(QWidget &page, const std::string &name)
    {
        page.resize(760, 560);
        page.show();
        // The picture goes to VELTO_SCREENSHOT_DIR when that is set, otherwise to the test's
        // temporary folder.
        const char *folder = std::getenv("VELTO_SCREENSHOT_DIR");
        const std::filesystem::path picture = std::filesystem::path(folder ? folder : FTemp.Path().string()) / name;
        EXPECT_TRUE(page.grab().save(QString::fromStdString(picture.string())));
    }

    // Declared before the paths and FIni because members are initialised in declaration order and
    // these are built from it.
    TTempFolder FTemp;
    std::filesystem::path FHome = FTemp / "home";
    std::filesystem::path FMachineKey = FTemp / "machine.key";
    std::filesystem::path FMaintenance = FTemp / "maintenance";
    std::filesystem::path FIniFile = FTemp / "VeltoAdminUtility.ini";
    std::filesystem::path FServerIni = FTemp / "CvMonitorServer.ini";
    TIniFile FIni{FIniFile.string()};
    TScriptedDialogs FDialogs;
    std::shared_ptr<TFakeServiceControl> FServices = std::make_shared<TFakeServiceControl>();
    // The test's own look at the database.
    services::TMaintenanceDatabaseConnection FConnection;
    // The form gets raw pointers to these models while the fixture owns them. Members are
    // destroyed in reverse order, so FPage stays last in order to go before the models.
    std::unique_ptr<adminutility::TIniFileCvMonitorServer> FServer;
    std::unique_ptr<adminutility::TIniFileCvEmailDispatcher> FEmail;
    std::unique_ptr<adminutility::TIniFileCvTobrelle> FReport;
    std::unique_ptr<adminutility::TMaintenanceForm> FPage;
};
