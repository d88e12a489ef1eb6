#include "qtplatform/tests/QtTestApplication.h"
#include "adminutility/ui/uRemoteMonitoringForm.h"

#include "KroShare/uIniFile.h"
#include "adminutility/uIniFileCvEmailDispatcher.h"
#include "adminutility/uIniFileCvExporter.h"
#include "adminutility/uIniFileCvMonitorServer.h"
#include "adminutility/uIniFileModel.h"
#include "services/uEmailConfiguration.h"
#include "importexport/uExporterSettings.h"
#include "testing/uScriptedDialogs.h"
#include "testing/uTestSupport.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace kroshare;
using namespace importexport;

using namespace adminutility;
namespace fs = std::filesystem;

namespace {

const std::string Service = "Reports@Maker.example.net";
const std::string WebAddress = "https://maker.example.net/remote-reporting";

fs::path SourceFile(const std::string &name)
{
    return fs::path(std::getenv("VELTO_SOURCE_DIR")) / name;
}

// A base folder (VELTO_HOME) with the shipped settings files of the server,
// the dispatcher and the export service, and a VeltoAdminUtility.ini naming
// the maker's addresses; the page over the three models read from them.
class RemoteMonitoringForm : public testing::Test {
protected:
    RemoteMonitoringForm()
    {
        ::setenv("VELTO_HOME", FTemp.Path().c_str(), 1);
        ::setenv("VELTO_MACHINE_KEY", FTemp.File("machine.key").c_str(), 1);
        for (const char *name : {"CvMonitorServer.ini", "CvEmailDispatcher.ini", "Exporter.ini"})
            fs::copy_file(SourceFile(std::string("deploy/") + name), FTemp / name);
        WriteWholeFile(FTemp / "VeltoAdminUtility.ini",
                       "[remotereporting]\r\nServiceAddress=" + Service + "\r\nWebAddress=" + WebAddress + "\r\n");
    }
    ~RemoteMonitoringForm() override
    {
        FPage.reset();
        ::unsetenv("VELTO_HOME");
        ::unsetenv("VELTO_MACHINE_KEY");
    }

    // The dispatcher's [export] "email": written, or removed with nullopt.
    void SetExportEmail(const std::optional<std::string> &email)
    {
        TIniFile ini(FTemp.File("CvEmailDispatcher.ini"));
        if (email)
            ini.WriteString("export", "email", *email);
        else
            ini.DeleteKey("export", "email");
    }
    // Every switch the page drives, on or off.
    void SetSwitches(bool on)
    {
        TIniFile(FTemp.File("CvEmailDispatcher.ini")).WriteString("export", "enabled", on ? "true" : "false");
        TIniFile(FTemp.File("CvMonitorServer.ini")).WriteString("FILE EXPORT", "ENABLED", on ? "Yes" : "No");
        TIniFile(FTemp.File("Exporter.ini")).WriteString("Automatic", "Enabled", on ? "true" : "false");
    }

    // The models read from the files and the page initialised over them.
    TRemoteMonitoringForm &Page()
    {
        FPage.reset();
        FServer = std::make_unique<TIniFileCvMonitorServer>(FTemp.File("CvMonitorServer.ini"));
        FServer->Read();
        FDispatcher = std::make_unique<TIniFileCvEmailDispatcher>(FTemp.File("CvEmailDispatcher.ini"));
        FDispatcher->Read();
        FExporter = std::make_unique<TIniFileCvExporter>(FTemp.File("Exporter.ini"));
        FExporter->Read();
        FLocalIni = std::make_unique<TMemIniFile>(FTemp.File("VeltoAdminUtility.ini"));
        FPage = std::make_unique<TRemoteMonitoringForm>(TAdminEnvironment{.Dialogs = &FDialogs, .RunTimers = false});
        FPage->SetLocalIniFile(FLocalIni.get(), FLocalIni->FileName());
        FPage->SetIniFileCvMonitorServer(FServer.get());
        FPage->SetIniFileCvEmailDispatcher(FDispatcher.get());
        FPage->SetIniFileCvExporter(FExporter.get());
        FPage->Execute("INITIALIZE");
        return *FPage;
    }
    // "SAVE" on the page, then the models' files, as the window saves.
    void Save()
    {
        FPage->Execute("SAVE");
        FServer->Save();
        FDispatcher->Save();
        FExporter->Save();
    }

    template <typename T> T &Child(const char *name)
    {
        T *child = FPage->findChild<T *>(name);
        if (!child)
            throw std::runtime_error(std::string("no ") + name);
        return *child;
    }
    QCheckBox &ServiceBox() { return Child<QCheckBox>("CheckBoxServiceCorvane"); }
    QCheckBox &OtherBox() { return Child<QCheckBox>("CheckBoxServiceOther"); }
    std::string OtherShown() { return Child<QLineEdit>("EditOtherEmail").text().toStdString(); }
    QCheckBox &HistoryBox() { return Child<QCheckBox>("CheckBoxExportHistory"); }

    // What the programs themselves read from the files.
    TEmailConfiguration Dispatcher() const
    {
        TEmailConfiguration configuration(FTemp.Path().string());
        configuration.ReadConfiguration();
        return configuration;
    }
    std::string ServerFileExport() const
    {
        return TMemIniFile(FTemp.File("CvMonitorServer.ini")).ReadString("FILE EXPORT", "ENABLED", "<missing>");
    }
    bool AutomaticExport() const { return ReadExporterSettings(FTemp.Path()).AutomaticEnabled; }

    fs::path Trigger() const { return FTemp / "export_all.trigger"; }

    TTempFolder FTemp;
    std::unique_ptr<TMemIniFile> FLocalIni;
    TScriptedDialogs FDialogs;
    std::unique_ptr<TIniFileCvMonitorServer> FServer;
    std::unique_ptr<TIniFileCvEmailDispatcher> FDispatcher;
    std::unique_ptr<TIniFileCvExporter> FExporter;
    std::unique_ptr<TRemoteMonitoringForm> FPage;
};

} // namespace

// The maker's address among the recipients, in any letter case, ticks
// "Corvane"; the others tick "Other" and fill the field. Saving without a
// change writes the maker's address first, in the settings' spelling.
TEST_F(RemoteMonitoringForm, TheServiceAddressAndAnotherTickBothAndSaveServiceFirst)
{
    SetExportEmail("other@site.example.org, \"reports@maker.EXAMPLE.net\"");
    Page();
    EXPECT_TRUE(ServiceBox().isChecked());
    EXPECT_TRUE(OtherBox().isChecked());
    EXPECT_EQ(OtherShown(), "other@site.example.org");
    EXPECT_TRUE(Child<QWidget>("PanelOther").isVisibleTo(FPage.get()));
    EXPECT_EQ(Child<QGroupBox>("GroupBoxExports").height(), 170);

    Save();
    EXPECT_EQ(TMemIniFile(FTemp.File("CvEmailDispatcher.ini")).ReadString("export", "email", ""),
              Service + ",other@site.example.org");
    const TEmailConfiguration dispatcher = Dispatcher();
    EXPECT_EQ(dispatcher.ExportEmail, (std::vector<std::string>{Service, "other@site.example.org"}));
    EXPECT_TRUE(dispatcher.ExportEnabled);
}

// Without "email" the dispatcher sends no data e-mails: neither box is
// ticked and the address field is hidden.
TEST_F(RemoteMonitoringForm, AFileWithoutEmailLeavesBothBoxesUnticked)
{
    SetExportEmail(std::nullopt);
    Page();
    EXPECT_FALSE(ServiceBox().isChecked());
    EXPECT_FALSE(OtherBox().isChecked());
    EXPECT_EQ(OtherShown(), "");
    EXPECT_FALSE(Child<QWidget>("PanelOther").isVisibleTo(FPage.get()));
    EXPECT_EQ(Child<QGroupBox>("GroupBoxExports").height(), 102);
}

// One choice drives the dispatcher's export, the server's file export and
// the export service's automatic export together.
TEST_F(RemoteMonitoringForm, TheBoxesSwitchTheThreeExportsTogether)
{
    struct TCase {
        bool Service, Other;
        std::vector<std::string> Recipients;
    };
    const TCase cases[] = {
        {false, false, {}},
        {true, false, {Service}},
        {false, true, {"other@site.example.org", "third@site.example.org"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.Service) + std::to_string(c.Other));
        // From the opposite state, so that each switch has to change.
        SetSwitches(c.Recipients.empty());
        SetExportEmail(c.Recipients.empty() ? Service + ",other@site.example.org" : "");
        Page();
        ServiceBox().setChecked(c.Service);
        if (OtherBox().isChecked() != c.Other)
            OtherBox().click();
        Child<QLineEdit>("EditOtherEmail").setText("other@site.example.org,third@site.example.org");
        EXPECT_EQ(Child<QWidget>("PanelOther").isVisibleTo(FPage.get()), c.Other);
        Save();

        const bool on = c.Service || c.Other;
        const TEmailConfiguration dispatcher = Dispatcher();
        EXPECT_EQ(dispatcher.ExportEmail, c.Recipients);
        EXPECT_EQ(dispatcher.ExportEnabled, on);
        EXPECT_EQ(ServerFileExport(), on ? "true" : "false");
        EXPECT_EQ(AutomaticExport(), on);
    }
}

// The data e-mails go out three hours after the server's download, also
// across midnight.
TEST_F(RemoteMonitoringForm, TheScheduleIsThreeHoursAfterTheDownload)
{
    struct TCase {
        const char *Download;
        int Hour, Minute;
    };
    for (const TCase &c : {TCase{"02:00", 5, 0}, TCase{"22:00", 1, 0}, TCase{"21:00", 0, 0}, TCase{"23:30", 2, 30}}) {
        SCOPED_TRACE(c.Download);
        TIniFile(FTemp.File("CvMonitorServer.ini")).WriteString("DOWNLOAD SCHEDULE", "TIME_OF_DAY", c.Download);
        Page();
        Save();
        EXPECT_NEAR(Dispatcher().ExportSchedule.Value, EncodeTime(c.Hour, c.Minute, 0, 0).Value, 1e-9);
    }
}

// The trigger lies in the base folder, where the export service takes it:
// ticked, every save writes it anew; unticked, a save deletes it; the box
// shows whether it is there.
TEST_F(RemoteMonitoringForm, TheBacklogTriggerIsRewrittenAtEachSaveAndDeletedWhenUnticked)
{
    EXPECT_EQ(TRemoteMonitoringForm::GetExportFilename(), Trigger().string());
    Page();
    EXPECT_FALSE(HistoryBox().isChecked());
    HistoryBox().setChecked(true);
    Save();
    EXPECT_EQ(ReadWholeFile(Trigger()), "All\n");

    // The export service took it; the next save asks again.
    fs::remove(Trigger());
    Save();
    EXPECT_EQ(ReadWholeFile(Trigger()), "All\n");

    Page();
    EXPECT_TRUE(HistoryBox().isChecked());
    HistoryBox().setChecked(false);
    Save();
    EXPECT_FALSE(fs::exists(Trigger()));
    // Nothing to delete is no failure.
    Save();
    EXPECT_FALSE(fs::exists(Trigger()));
}

// The trigger belongs to the base folder's owner, the services' user, like
// every file the utility creates; only root can give it away.
TEST_F(RemoteMonitoringForm, TheTriggerBelongsToTheBaseFolderOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root gives files away";
    const uid_t services = 65534;
    ASSERT_EQ(::chown(FTemp.Path().c_str(), services, services), 0);
    TRemoteMonitoringForm::ToggleExportFile(true);
    struct stat trigger {};
    ASSERT_EQ(::stat(Trigger().c_str(), &trigger), 0);
    EXPECT_EQ(trigger.st_uid, services);
    EXPECT_EQ(trigger.st_gid, services);
}

// A trigger that cannot be written fails the save with the file's name
// rather than leaving the backlog silently unrequested.
TEST_F(RemoteMonitoringForm, AnUnwritableTriggerFailsTheSave)
{
    Page();
    ::setenv("VELTO_HOME", FTemp.File("gone").c_str(), 1);
    HistoryBox().setChecked(true);
    try {
        FPage->Execute("SAVE");
        FAIL() << "no error";
    } catch (const EUnableToWrite &error) {
        EXPECT_EQ(std::string(error.what()), "Unable to write to " + FTemp.File("gone") + "/export_all.trigger");
    }
}

// The organisation fields and the hidden file size go into the file as the
// page holds them; the country code takes at most three characters.
TEST_F(RemoteMonitoringForm, OrganisationAndFileSizeAreSaved)
{
    Page();
    EXPECT_EQ(Child<QSpinBox>("EditFileSize").value(), 2000);
    EXPECT_EQ(Child<QLineEdit>("EditCompany").text().toStdString(), "Missing Company Name");
    Child<QSpinBox>("EditFileSize").setValue(512);
    Child<QLineEdit>("EditCompany").setText("Harbour Storage Ltd");
    Child<QLineEdit>("EditFacility").setText("North Hall");
    Child<QLineEdit>("EditCity").setText("Leith");
    Child<QLineEdit>("EditCountryCode").setText("GBRX");
    Save();
    const TEmailConfiguration dispatcher = Dispatcher();
    EXPECT_EQ(dispatcher.FileSizeKB, 512);
    EXPECT_EQ(dispatcher.Company, "Harbour Storage Ltd");
    EXPECT_EQ(dispatcher.Facility, "North Hall");
    EXPECT_EQ(dispatcher.City, "Leith");
    EXPECT_EQ(dispatcher.CountryCode, "GBR");
}

// A click on the maker's web address opens it with the desktop.
TEST_F(RemoteMonitoringForm, TheWebAddressOpensWithTheDesktop)
{
    Page();
    QLabel &label = Child<QLabel>("LabelWebAddress");
    EXPECT_TRUE(label.text().contains(QString::fromStdString(WebAddress)));
    emit label.linkActivated(QString::fromStdString(WebAddress));
    const std::vector<TScriptedDialogs::TShown> shown = FDialogs.Shown();
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown[0].Kind, TScriptedDialogs::TKind::OpenWithDesktop);
    EXPECT_EQ(shown[0].Text, WebAddress);
}

// The shipped VeltoAdminUtility.ini names both addresses where the page
// reads them, as placeholders of a reserved example domain.
TEST_F(RemoteMonitoringForm, TheShippedFileNamesTheMakersAddresses)
{
    fs::copy_file(SourceFile("deploy/VeltoAdminUtility.ini"), FTemp / "VeltoAdminUtility.ini",
                  fs::copy_options::overwrite_existing);
    const TMemIniFile shipped(FTemp.File("VeltoAdminUtility.ini"));
    ASSERT_TRUE(shipped.ValueExists("RemoteReporting", "ServiceAddress"));
    ASSERT_TRUE(shipped.ValueExists("RemoteReporting", "WebAddress"));
    Page();
    EXPECT_EQ(FPage->ServiceAddress(), shipped.ReadString("RemoteReporting", "ServiceAddress", ""));
    EXPECT_EQ(FPage->WebAddress(), shipped.ReadString("RemoteReporting", "WebAddress", ""));
    EXPECT_TRUE(FPage->ServiceAddress().ends_with("example.com")) << FPage->ServiceAddress();
    EXPECT_TRUE(FPage->WebAddress().starts_with("https://www.example.com/")) << FPage->WebAddress();
}

// A picture of the page with both services and the backlog ticked.
TEST_F(RemoteMonitoringForm, Screenshot)
{
    SetExportEmail(Service + ",data@partner.example.org");
    WriteWholeFile(Trigger(), "All\n");
    Page();
    FPage->resize(620, 560);
    FPage->show();
    const char *screenshots = std::getenv("VELTO_SCREENSHOT_DIR");
    const fs::path picture =
        fs::path(screenshots ? screenshots : FTemp.Path().string()) / "AdminUtilityRemoteMonitoringForm.png";
    EXPECT_TRUE(FPage->grab().save(QString::fromStdString(picture.string())));
}
