#include "qtplatform/tests/QtTestApplication.h"
#include "adminutility/ui/uMainForm.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uVeltoSecurity.h"
#include "adminutility/tests/MaintenanceDatabase.h"
#include "emaildispatcher/uEmailConfiguration.h"
#include "testing/uFakeServiceControl.h"
#include "testing/uScriptedDialogs.h"
#include "testing/uTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTime>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

using namespace adminutility;
namespace fs = std::filesystem;

namespace {

fs::path SourceFile(const std::string &name)
{
    return fs::path(std::getenv("VELTO_SOURCE_DIR")) / name;
}

// The program's window with its own pages over a base folder (VELTO_HOME)
// of the shipped settings files, the server's database a scratch database
// on the local server with one site, and a credentials store holding its
// account.
class SaveThroughPages : public MaintenanceDatabase {
protected:
    SaveThroughPages()
    {
        ::setenv("VELTO_HOME", FTemp.Path().c_str(), 1);
        ::setenv("VELTO_MACHINE_KEY", FTemp.File("machine.key").c_str(), 1);
        for (const char *name : {"CvMonitorServer.ini", "CvEmailDispatcher.ini", "Exporter.ini"})
            fs::copy_file(SourceFile(std::string("deploy/") + name), FTemp / name);
        WriteWholeFile(FTemp / "CvTobrelle.ini", "[PDF]\r\nfont_encoding=Unicode\r\n");
        TIniFile(FTemp.File("CvMonitorServer.ini")).WriteString("SERVER", "DATABASE", Params().Database);
        WriteWholeFile(FTemp / "VeltoAdminUtility.ini",
                       "[Ini]\nCvMonitorServer=" + FTemp.File("CvMonitorServer.ini") +
                           "\nCvEmailDispatcher=" + FTemp.File("CvEmailDispatcher.ini") +
                           "\nCvExporter=" + FTemp.File("Exporter.ini") + "\nCvReportUtils=" + FTemp.File("CvTobrelle.ini") +
                           "\n");
        TVeltoSecurity store(FTemp.File("security.dat"));
        store.WriteData(VeltoSecuritySlot::DatabaseUser, Params().User);
        store.WriteData(VeltoSecuritySlot::DatabasePassword, Params().Password);
        store.SaveToFile();
        StoreMonitor("North Hall");
    }
    ~SaveThroughPages() override
    {
        ::unsetenv("VELTO_HOME");
        ::unsetenv("VELTO_MACHINE_KEY");
    }

    TMainFormOptions Options()
    {
        TMainFormOptions options;
        options.IniFileName = FTemp.File("VeltoAdminUtility.ini");
        options.Environment.Dialogs = &FDialogs;
        options.Environment.ServiceControl = std::make_shared<TFakeServiceControl>();
        options.Environment.UnitFolder = FTemp.File("units");
        options.Environment.RunTimers = false;
        return options;
    }

    template <typename T> static T &Child(QWidget &page, const char *name)
    {
        T *child = page.findChild<T *>(name);
        if (!child)
            throw std::runtime_error(std::string("no ") + name);
        return *child;
    }

    TTempFolder FTemp;
    TScriptedDialogs FDialogs;
};

} // namespace

// The alarm window and limit set on the Alarms page and StartTLS with an
// account on the Email Settings page reach the dispatcher's file and the
// credentials store through one Save; the file keeps no account.
TEST_F(SaveThroughPages, AlarmWindowAndStartTlsAccountReachTheDispatcher)
{
    TIniFile(FTemp.File("CvEmailDispatcher.ini")).WriteString("server", "username", "former");
    TMainForm window(Options());
    window.show();
    ASSERT_TRUE(FDialogs.Messages().empty()) << FDialogs.Messages().front();

    window.ShowPage(FPAGE_ALARMS);
    QWidget &alarms = *window.Page(FPAGE_ALARMS);
    Child<QRadioButton>(alarms, "RadioButtonSpecifiedHours").setChecked(true);
    Child<QTimeEdit>(alarms, "TimePickerStart").setTime(QTime(8, 0));
    Child<QTimeEdit>(alarms, "TimePickerEnd").setTime(QTime(18, 0));
    Child<QSpinBox>(alarms, "SpinEditLimit").setValue(5);

    window.ShowPage(FPAGE_EMAIL);
    QWidget &email = *window.Page(FPAGE_EMAIL);
    Child<QComboBox>(email, "ComboSecurity").setCurrentText("StartTLS");
    Child<QRadioButton>(email, "RadioUserAuthentication").setChecked(true);
    Child<QLineEdit>(email, "EditUsername").setText("alarms@site.example.org");
    Child<QLineEdit>(email, "EditPassword").setText("s3cret, with blanks");

    window.ButtonSaveClick();
    EXPECT_TRUE(FDialogs.Messages().empty()) << FDialogs.Messages().front();

    TEmailConfiguration dispatcher(FTemp.Path().string());
    dispatcher.ReadConfiguration();
    EXPECT_NEAR(dispatcher.TimeWindowStart.Value, EncodeTime(8, 0, 0, 0).Value, 1e-9);
    EXPECT_NEAR(dispatcher.TimeWindowStop.Value, EncodeTime(18, 0, 0, 0).Value, 1e-9);
    EXPECT_EQ(dispatcher.NotificationsLimit, 5);
    const TMemIniFile file(FTemp.File("CvEmailDispatcher.ini"));
    EXPECT_EQ(file.ReadString("Server", "ssl", ""), "true");
    EXPECT_EQ(file.ReadString("Server", "tls", ""), "true");
    for (const char *key : {"username", "password", "encrypted"})
        EXPECT_FALSE(file.ValueExists("Server", key)) << key;

    const TVeltoSecurity store(FTemp.File("security.dat"));
    EXPECT_EQ(store.ReadData(VeltoSecuritySlot::MailAuthentication), "TRUE");
    EXPECT_EQ(store.ReadData(VeltoSecuritySlot::MailUser), "alarms@site.example.org");
    EXPECT_EQ(store.ReadData(VeltoSecuritySlot::MailPassword), "s3cret, with blanks");
}
