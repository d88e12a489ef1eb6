#include "KroShare/uIniFile.h"
#include "services/uEmailConfiguration.h"
#include "importexport/uExporterSettings.h"
#include "platform/uCvServiceStatus.h"
#include "server/settings/uServerParameters.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <sys/wait.h>
#include <vector>

using namespace kroshare;
using namespace server;
using namespace importexport;

namespace fs = std::filesystem;

namespace {

fs::path SourceFile(const std::string &name)
{
    return fs::path(std::getenv("VELTO_SOURCE_DIR")) / name;
}

// The check file and the operating-system log entries of one settings load
// in the folder.
std::string CheckFileOfLoad(const fs::path &folder, std::vector<std::string> &osLog)
{
    TServerParameters params;
    EXPECT_TRUE(InitialiseSettings(params, folder.string(), [&](const std::string &text) { osLog.push_back(text); }));
    StopLogWriter();
    return ReadWholeFile(folder / "inicheckfile.txt");
}

// systemd-analyze verifies the unit of deploy/ without a word; the built
// monitoring server stands in for the installed program it starts.
void ExpectSystemdAccepts(const std::string &name, const std::string &installed)
{
    if (std::system("command -v systemd-analyze >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "systemd-analyze is not installed";
    TTempFolder folder;
    std::string unit = ReadWholeFile(SourceFile("deploy/" + name));
    ASSERT_NE(unit.find("ExecStart=" + installed + "\n"), std::string::npos);
    unit.replace(unit.find(installed), installed.size(), VELTO_SERVER_PROGRAM);
    WriteWholeFile(folder / name, unit);

    const std::string command = "systemd-analyze verify '" + folder.File(name) + "' >'" + folder.File("out") + "' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // It reports what it ignores without failing.
    EXPECT_EQ(ReadWholeFile(folder / "out"), "");
}

} // namespace

// The shipped settings file is read whole and sets every key to the value
// the server takes without it, so an installation starts as documented.
TEST(DeployFiles, ShippedSettingsAreTheBuiltInValues)
{
    TTempFolder folder;
    std::vector<std::string> osLog;
    const std::string builtIn = CheckFileOfLoad(folder.Path(), osLog);
    fs::copy_file(SourceFile("deploy/CvMonitorServer.ini"), folder / "CvMonitorServer.ini");
    const std::string shipped = CheckFileOfLoad(folder.Path(), osLog);

    EXPECT_EQ(shipped, builtIn);
    EXPECT_EQ(osLog, std::vector<std::string>());
    std::string log;
    for (const auto &entry : fs::directory_iterator(folder / "LOG"))
        log += ReadWholeFile(entry.path());
    EXPECT_EQ(log.find("not understood"), std::string::npos) << log;
}

TEST(DeployFiles, SystemdAcceptsTheServiceUnit)
{
    ExpectSystemdAccepts("CvMonitorServer.service", "/opt/velto/bin/CvMonitorServer");
}

namespace {

// The line of the unit that begins with the key, empty when there is none.
std::string UnitLine(const std::string &unit, const std::string &key)
{
    const std::size_t at = unit.find("\n" + key);
    return at == std::string::npos ? std::string() : unit.substr(at + 1, unit.find('\n', at + 1) - at - 1);
}

} // namespace

// The report server runs beside the monitoring server: in its base folder,
// as its user, under the same hardening, after the same database.
TEST(DeployFiles, SystemdAcceptsTheReportServersUnitAndItMatchesTheServers)
{
    ExpectSystemdAccepts("CvReportServer.service", "/opt/velto/bin/CvReportServer");
    const std::string server = ReadWholeFile(SourceFile("deploy/CvMonitorServer.service"));
    const std::string reports = ReadWholeFile(SourceFile("deploy/CvReportServer.service"));
    for (const char *key : {"After=", "Wants=", "Type=", "User=", "Group=", "Environment=VELTO_HOME=", "Restart=",
                            "KillSignal=", "NoNewPrivileges=", "ProtectSystem=", "ProtectHome=", "PrivateTmp=",
                            "ReadWritePaths=", "UMask=", "WantedBy="}) {
        SCOPED_TRACE(key);
        EXPECT_NE(UnitLine(server, key), "");
        EXPECT_EQ(UnitLine(reports, key), UnitLine(server, key));
    }
}

// The dispatcher runs beside the monitoring server in its base folder, so
// the drop, error and log folders they share meet; as its user and under the
// same hardening, but without waiting for the database it does not use.
TEST(DeployFiles, TheDispatchersUnitMatchesTheServersWithoutTheDatabase)
{
    const std::string server = ReadWholeFile(SourceFile("deploy/CvMonitorServer.service"));
    const std::string dispatcher = ReadWholeFile(SourceFile("deploy/" + std::string(platform::EmailDispatcherUnit)));
    for (const char *key : {"Type=", "User=", "Group=", "Environment=VELTO_HOME=", "Environment=LANG=",
                            "EnvironmentFile=", "Restart=", "KillSignal=", "NoNewPrivileges=", "ProtectSystem=",
                            "ProtectHome=", "PrivateTmp=", "ReadWritePaths=", "UMask=", "WantedBy="}) {
        SCOPED_TRACE(key);
        EXPECT_NE(UnitLine(server, key), "");
        EXPECT_EQ(UnitLine(dispatcher, key), UnitLine(server, key));
    }
    EXPECT_EQ(UnitLine(dispatcher, "After="), "After=network.target");
    EXPECT_EQ(dispatcher.find("firebird"), std::string::npos);
    EXPECT_EQ(UnitLine(dispatcher, "Wants="), "");
}

namespace {

// The keys a service unit running beside the monitoring server shares with
// the server's unit: its base folder, user, hardening and database.
const std::vector<std::string> ServerUnitKeys = {
    "After=", "Wants=", "Type=", "User=", "Group=", "Environment=VELTO_HOME=", "Environment=LANG=",
    "EnvironmentFile=", "Restart=", "KillSignal=", "NoNewPrivileges=", "ProtectSystem=", "ProtectHome=",
    "PrivateTmp=", "ReadWritePaths=", "UMask=", "WantedBy="};

// systemd accepts the unit, and it holds each key as the server's unit does,
// but for the keys it sets apart; answers the unit's text.
std::string ExpectUnitMatchesTheServers(const std::string &unit, const std::string &program,
                                        const std::set<std::string> &apart = {})
{
    ExpectSystemdAccepts(unit, program);
    const std::string server = ReadWholeFile(SourceFile("deploy/CvMonitorServer.service"));
    const std::string text = ReadWholeFile(SourceFile("deploy/" + unit));
    for (const std::string &key : ServerUnitKeys) {
        if (apart.contains(key))
            continue;
        SCOPED_TRACE(unit + " " + key);
        EXPECT_NE(UnitLine(server, key), "");
        EXPECT_EQ(UnitLine(text, key), UnitLine(server, key));
    }
    return text;
}

} // namespace

// The import service and the controller backup service run beside the
// monitoring server: in its base folder (which holds the import folder,
// Imports/, Backups/ and the log folder they write), as its user, under the
// same hardening, after the same database. The export service too, but it
// may write only its exports, the log folder and the base folder, where it
// deletes the trigger files.
TEST(DeployFiles, SystemdAcceptsTheServicesUnitsAndTheyMatchTheServers)
{
    const std::string importer = ExpectUnitMatchesTheServers("CvImporter.service", "/opt/velto/bin/CvImporter");
    EXPECT_EQ(UnitLine(importer, "Type="), "Type=exec");
    EXPECT_EQ(UnitLine(importer, "User="), "User=velto");
    ExpectUnitMatchesTheServers("CvControllerBackup.service", "/opt/velto/bin/CvControllerBackup");
    const std::string exporter =
        ExpectUnitMatchesTheServers("CvExporter.service", "/opt/velto/bin/CvExporter", {"ReadWritePaths="});
    EXPECT_EQ(UnitLine(exporter, "ReadWritePaths="),
              "ReadWritePaths=/var/lib/velto-server/Exports /var/lib/velto-server/LOG /var/lib/velto-server");
}

// The shipped Exporter.ini holds every key with the value the export
// service takes without it.
TEST(DeployFiles, ExporterSettingsAreTheBuiltInValues)
{
    TTempFolder shipped, bare;
    fs::copy_file(SourceFile("deploy/Exporter.ini"), shipped / "Exporter.ini");
    const TExporterSettings withFile = ReadExporterSettings(shipped.Path());
    const TExporterSettings without = ReadExporterSettings(bare.Path());
    const auto relative = [](const fs::path &folder, const fs::path &base) { return folder.lexically_relative(base); };
    EXPECT_EQ(relative(withFile.LogFolder, shipped.Path()), relative(without.LogFolder, bare.Path()));
    EXPECT_EQ(relative(withFile.WorkingFolder, shipped.Path()), "Exports/InProgress");
    EXPECT_EQ(relative(without.WorkingFolder, bare.Path()), "Exports/InProgress");
    EXPECT_EQ(relative(withFile.CompleteFolder, shipped.Path()), relative(without.CompleteFolder, bare.Path()));
    EXPECT_EQ(relative(withFile.DirectExportFolder, shipped.Path()), relative(without.DirectExportFolder, bare.Path()));
    EXPECT_EQ(withFile.Database, without.Database);
    EXPECT_EQ(withFile.PerformanceLogging, without.PerformanceLogging);
    EXPECT_EQ(withFile.KeepExports, 14);
    EXPECT_EQ(withFile.MaxThreads, 1);
    EXPECT_EQ(withFile.Debug, without.Debug);
    EXPECT_EQ(withFile.MaxExportDays, 3660);
    EXPECT_EQ(withFile.MaxExportDays, without.MaxExportDays);
    EXPECT_EQ(withFile.SchemaWait, std::chrono::seconds(300));
    EXPECT_EQ(withFile.SchemaWait, without.SchemaWait);
    EXPECT_TRUE(withFile.AutomaticEnabled && withFile.AutomaticAlarms && withFile.AutomaticSiteLogs &&
                withFile.AutomaticCommStats);
    // Every key the service reads is in the file, commented or set.
    const std::string text = ReadWholeFile(shipped / "Exporter.ini");
    for (const char *key : {"log=", "Working=", "Complete=", "DirectExport=", "Database=", "PerformanceLogging=",
                            "KeepExports=", "MaxThreads=", "Debug=", "MaxExportDays=", "SchemaWait=", "Enabled=",
                            "Alarms=", "SiteLogs=", "CommStats="}) {
        const bool set = text.find(std::string("\n") + key) != std::string::npos;
        const bool commented = text.find(std::string("\n;") + key) != std::string::npos;
        EXPECT_TRUE(set || commented) << key;
    }
}

// The server asks systemd for the dispatcher's state by the name it knows;
// the unit shipped under that name is one that systemd accepts.
TEST(DeployFiles, TheDispatchersUnitGoesByTheNameTheServerAsksFor)
{
    const std::string name(platform::EmailDispatcherUnit);
    ASSERT_TRUE(fs::exists(SourceFile("deploy/" + name)));
    ExpectSystemdAccepts(name, "/opt/velto/bin/CvEmailDispatcher");
}

// The report programs' shipped settings name every key they read with the
// value they take without it, and their database is the one the server
// opens by default.
TEST(DeployFiles, ReportSettingsHoldEveryKeyWithItsDefault)
{
    TTempFolder folder;
    std::vector<std::string> osLog;
    TServerParameters server;
    ASSERT_TRUE(InitialiseSettings(server, folder.Path().string(), [&](const std::string &text) { osLog.push_back(text); }));
    StopLogWriter();

    const TIniFile ini(SourceFile("deploy/reports.ini").string());
    struct TKey {
        const char *Section;
        const char *Name;
        std::string Value;
    };
    const TKey keys[] = {
        {"Main", "Database", server.Server.Database},
        {"Main", "SchemaWait", "300"},
        {"Main", "UseUnicode", "FALSE"},
        {"Main", "Font", "Arial"},
        {"Main", "UnicodeFont", "Tahoma"},
        {"Main", "FontSizeAdjust", "0"},
        {"Main", "DataPath", "ReportData"},
        {"Main", "ImagesPath", "."},
        {"Main", "FilePath", ""},
        {"Main", "KeepReports", "14"},
        {"Main", "KeepFailedReports", "5"},
        {"Main", "ExecutionTimeout", "86400"},
        {"Main", "MaxReports", "1"},
        {"Main", "EnableTidyup", "TRUE"},
        {"Main", "EnableStats", "TRUE"},
        {"Main", "EmailDropFolder", "Emails/Drop/Reports"},
        {"Main", "ReportProcessLevel", "NORMAL_PRIORITY_CLASS"},
        {"Images", "Logo", "CorvaneLogo.bmp"},
        {"Images", "CompanyLogo", ""},
        {"DIRECTORIES", "log", "LOG"},
        {"Report Types", "Type2", "Falwick"},
        {"Report Types", "Type3", "Tembrook"},
        {"Report Types", "Type4", "Orrindale"},
        {"Report Types", "Type5", "Gradwyn"},
        {"Report Types", "Type6", "Yarrowin"},
        {"Report Types", "Type7", "Varnholt"},
        {"Report Types", "Type8", "Quessary"},
        {"Report Types", "Type10", "Pellinor"},
        {"Report Types", "Type11", "Sellomar"},
    };
    std::vector<std::string> named;
    for (const TKey &key : keys) {
        SCOPED_TRACE(std::string(key.Section) + "/" + key.Name);
        EXPECT_TRUE(ini.ValueExists(key.Section, key.Name));
        EXPECT_EQ(ini.ReadString(key.Section, key.Name, "(missing)"), key.Value);
        named.push_back(key.Name);
    }
    // Nothing beside them: no key the programs would not read.
    std::vector<std::string> present = ini.ReadSection("Main");
    for (const char *section : {"Images", "DIRECTORIES", "Report Types"})
        for (const std::string &name : ini.ReadSection(section))
            present.push_back(name);
    EXPECT_EQ(present, named);
    // The example schedule is a comment: no schedule is active.
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Main", "Images", "DIRECTORIES", "Report Types"}));
    EXPECT_EQ(ini.IgnoredLines().Count, 0u);
}

// The logo the settings name is shipped beside them, a JPEG picture.
TEST(DeployFiles, TheNamedLogoIsAJpegPicture)
{
    const TIniFile ini(SourceFile("deploy/reports.ini").string());
    const std::string logo = ReadWholeFile(SourceFile("deploy/" + ini.ReadString("Images", "Logo", "")));
    ASSERT_GT(logo.size(), 4u);
    EXPECT_EQ(logo.substr(0, 3), "\xFF\xD8\xFF");
    EXPECT_EQ(logo.substr(logo.size() - 2), "\xFF\xD9");
    EXPECT_LT(logo.size(), 64u * 1024);
}

// The dispatcher's shipped settings read without an error and give the
// values it takes without them, except for the folders that it shares with
// the monitoring server and the report server.
TEST(DeployFiles, DispatcherSettingsAreTheBuiltInValuesBesideTheSharedFolders)
{
    const TIniFile shippedIni(SourceFile("deploy/CvEmailDispatcher.ini").string());
    EXPECT_EQ(shippedIni.IgnoredLines().Count, 0u);
    EXPECT_EQ(shippedIni.ReadSections(), (std::vector<std::string>{"server", "directories", "Notifications", "Heartbeat",
                                                                   "Reports", "export", "Logs"}));
    // No secret is shipped.
    for (const char *key : {"username", "password", "encrypted"})
        EXPECT_FALSE(shippedIni.ValueExists("server", key)) << key;

    TTempFolder builtInFolder;
    TEmailConfiguration builtIn(builtInFolder.Path().string());
    builtIn.ReadConfiguration();
    TTempFolder shippedFolder;
    fs::copy_file(SourceFile("deploy/CvEmailDispatcher.ini"), shippedFolder / "CvEmailDispatcher.ini");
    TEmailConfiguration shipped(shippedFolder.Path().string());
    shipped.ReadConfiguration();
    EXPECT_TRUE(shipped.Errors().empty());
    EXPECT_FALSE(fs::exists(shippedFolder / "IniErrors.txt"));

    // Every folder, as a path below its base folder.
    const auto relative = [](const TEmailConfiguration &c, const std::string &folder) {
        return fs::path(folder).lexically_relative(c.ProgramFolder()).string();
    };
    struct TFolder {
        const char *Key;
        std::string TEmailConfiguration::*Member;
        // Empty: the built-in value.
        std::string Shipped;
    };
    const TFolder folders[] = {
        {"alarms_drop", &TEmailConfiguration::AlarmsDrop, "Emails/Drop/Alarms"},
        {"immediate_drop", &TEmailConfiguration::ImmediateDrop, "Emails/Drop/Alarms"},
        {"exports_drop", &TEmailConfiguration::ExportsDrop, "Emails/Drop/Exports"},
        {"direct_exports_drop", &TEmailConfiguration::DirectExportsDrop, "Exports/Downloads"},
        {"direct_exports_zip", &TEmailConfiguration::DirectExportsZip, ""},
        {"reports_drop", &TEmailConfiguration::ReportsDrop, "Emails/Drop/Reports"},
        {"summaries", &TEmailConfiguration::Summaries, ""},
        {"trash", &TEmailConfiguration::Trash, ""},
        {"error", &TEmailConfiguration::Error, "Error"},
        {"temp", &TEmailConfiguration::Temp, ""},
        {"log", &TEmailConfiguration::Log, ""},
        {"interval", &TEmailConfiguration::Interval, ""},
        {"email_test", &TEmailConfiguration::EmailTest, ""},
        {"email_test_result", &TEmailConfiguration::EmailTestResult, ""},
    };
    std::vector<std::string> named;
    for (const TFolder &folder : folders) {
        SCOPED_TRACE(folder.Key);
        const std::string expected = folder.Shipped.empty() ? relative(builtIn, builtIn.*folder.Member) : folder.Shipped;
        EXPECT_EQ(relative(shipped, shipped.*folder.Member), expected);
        named.push_back(folder.Key);
    }
    EXPECT_EQ(shippedIni.ReadSection("directories"), named);

    EXPECT_EQ(shipped.Host, builtIn.Host);
    EXPECT_EQ(shipped.Port, builtIn.Port);
    EXPECT_EQ(shipped.Debug, builtIn.Debug);
    EXPECT_EQ(shipped.SSL, builtIn.SSL);
    EXPECT_EQ(shipped.TLS, builtIn.TLS);
    EXPECT_EQ(shipped.Validate, builtIn.Validate);
    EXPECT_EQ(shipped.RetryInterval, builtIn.RetryInterval);
    EXPECT_EQ(shipped.NotificationsEnabled, builtIn.NotificationsEnabled);
    EXPECT_EQ(shipped.NotificationsSenderName, builtIn.NotificationsSenderName);
    EXPECT_EQ(shipped.NotificationsSenderAddress, builtIn.NotificationsSenderAddress);
    EXPECT_EQ(shipped.NotificationsExpiry, builtIn.NotificationsExpiry);
    EXPECT_EQ(shipped.TimeWindowStart, builtIn.TimeWindowStart);
    EXPECT_EQ(shipped.TimeWindowStop, builtIn.TimeWindowStop);
    EXPECT_EQ(shipped.NotificationsLimit, builtIn.NotificationsLimit);
    EXPECT_EQ(shipped.FullSummary, builtIn.FullSummary);
    EXPECT_EQ(shipped.NotificationsRetryInterval, builtIn.NotificationsRetryInterval);
    EXPECT_EQ(shipped.HeartbeatEnabled, builtIn.HeartbeatEnabled);
    EXPECT_EQ(shipped.HeartbeatSchedule, builtIn.HeartbeatSchedule);
    EXPECT_EQ(shipped.HeartbeatExpiry, builtIn.HeartbeatExpiry);
    EXPECT_EQ(shipped.HeartbeatEmail, builtIn.HeartbeatEmail);
    EXPECT_EQ(shipped.ReportsEnabled, builtIn.ReportsEnabled);
    EXPECT_EQ(shipped.ReportsInterval, builtIn.ReportsInterval);
    EXPECT_EQ(shipped.ReportsEmail, builtIn.ReportsEmail);
    EXPECT_EQ(shipped.ReportsSubject, builtIn.ReportsSubject);
    EXPECT_EQ(shipped.ReportsFilesPerEmail, builtIn.ReportsFilesPerEmail);
    EXPECT_EQ(shipped.ReportsSenderAddress, builtIn.ReportsSenderAddress);
    EXPECT_EQ(shipped.ReportsSenderDescription, builtIn.ReportsSenderDescription);
    EXPECT_EQ(shipped.ReportsExpiry, builtIn.ReportsExpiry);
    EXPECT_EQ(shipped.ExportEnabled, builtIn.ExportEnabled);
    EXPECT_EQ(shipped.SingleEmail, builtIn.SingleEmail);
    EXPECT_EQ(shipped.Company, builtIn.Company);
    EXPECT_EQ(shipped.Facility, builtIn.Facility);
    EXPECT_EQ(shipped.City, builtIn.City);
    EXPECT_EQ(shipped.CountryCode, builtIn.CountryCode);
    EXPECT_EQ(shipped.Format, builtIn.Format);
    EXPECT_EQ(shipped.Extension, builtIn.Extension);
    EXPECT_EQ(shipped.FileSizeKB, builtIn.FileSizeKB);
    EXPECT_EQ(shipped.ExportFilesPerEmail, builtIn.ExportFilesPerEmail);
    EXPECT_EQ(shipped.FilesPerZip, builtIn.FilesPerZip);
    EXPECT_EQ(shipped.ExportSchedule, builtIn.ExportSchedule);
    EXPECT_EQ(shipped.ExportSenderAddress, builtIn.ExportSenderAddress);
    EXPECT_EQ(shipped.ExportSenderDescription, builtIn.ExportSenderDescription);
    EXPECT_EQ(shipped.ExportExpiry, builtIn.ExportExpiry);
    EXPECT_EQ(shipped.ExportEmail, builtIn.ExportEmail);
    EXPECT_EQ(shipped.Detailed, builtIn.Detailed);
}
