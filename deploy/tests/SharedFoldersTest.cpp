#include "KroShare/uIniFile.h"
#include "KroShare/uKroStrings.h"
#include "services/uEmailConfiguration.h"
#include "importexport/uExporterSettings.h"
#include "reportserver/uReportLauncherSettings.h"
#include "server/settings/uServerParameters.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace kroshare;
using namespace server;
using namespace importexport;
using namespace reportserver;

namespace fs = std::filesystem;

namespace {

fs::path SourceFile(const std::string &name)
{
    return fs::path(std::getenv("VELTO_SOURCE_DIR")) / name;
}

// A server folder as the server uses it: relative ones lie in the base folder.
std::string InBase(const fs::path &base, const std::string &folder)
{
    const fs::path path(folder);
    return (path.is_absolute() ? path : base / path).lexically_normal().string();
}

std::string Normal(const fs::path &path)
{
    return path.lexically_normal().string();
}

} // namespace

// The monitoring server, the report server and the e-mail dispatcher, each
// reading its shipped settings in one base folder, meet in the same folders:
// the server's alarm and notification files reach the dispatcher, the
// dispatcher's failure reports reach the server's mail-server check, and the
// report server's reports reach the dispatcher.
TEST(SharedFolders, TheShippedSettingsOfTheProgramsNameTheSameFolders)
{
    TTempFolder base;
    for (const char *file : {"CvMonitorServer.ini", "CvEmailDispatcher.ini", "reports.ini"})
        fs::copy_file(SourceFile(std::string("deploy/") + file), base / file);

    TServerParameters server;
    std::vector<std::string> osLog;
    ASSERT_TRUE(InitialiseSettings(server, base.Path().string(), [&](const std::string &text) { osLog.push_back(text); }));
    StopLogWriter();
    TEmailConfiguration dispatcher(base.Path().string());
    dispatcher.ReadConfiguration();
    ASSERT_TRUE(dispatcher.Errors().empty());
    const TReportLauncherSettings reports = ReadReportLauncherSettings(TIniFile(base.File("reports.ini")), base.Path());

    const fs::path &p = base.Path();
    EXPECT_EQ(Normal(dispatcher.AlarmsDrop), InBase(p, server.Email.EmailDropFolder));
    EXPECT_EQ(Normal(dispatcher.ImmediateDrop), InBase(p, server.Email.EmailDropFolder));
    EXPECT_EQ(Normal(dispatcher.Error), InBase(p, server.Directories.Error));
    EXPECT_EQ(Normal(dispatcher.Log), InBase(p, server.Directories.Log));
    EXPECT_EQ(Normal(reports.LogFolder), InBase(p, server.Directories.Log));
    EXPECT_EQ(Normal(dispatcher.DirectExportsDrop), InBase(p, server.Directories.ExportDownloads));
    EXPECT_EQ(Normal(dispatcher.ReportsDrop), Normal(reports.EmailDropFolder));
    // Both drop folders lie in one.
    EXPECT_EQ(fs::path(dispatcher.AlarmsDrop).parent_path(), fs::path(dispatcher.ReportsDrop).parent_path());
}

// The export service reading its shipped settings beside the server's and
// the dispatcher's: client exports go where the server's download call
// serves them, automatic exports where the server and the dispatcher look.
TEST(SharedFolders, TheExportersShippedFoldersAreTheServersAndTheDispatchers)
{
    TTempFolder base;
    for (const char *file : {"CvMonitorServer.ini", "CvEmailDispatcher.ini", "Exporter.ini"})
        fs::copy_file(SourceFile(std::string("deploy/") + file), base / file);

    TServerParameters server;
    std::vector<std::string> osLog;
    ASSERT_TRUE(InitialiseSettings(server, base.Path().string(), [&](const std::string &text) { osLog.push_back(text); }));
    StopLogWriter();
    TEmailConfiguration dispatcher(base.Path().string());
    dispatcher.ReadConfiguration();
    ASSERT_TRUE(dispatcher.Errors().empty());
    const TExporterSettings exporter = ReadExporterSettings(base.Path());

    const fs::path &p = base.Path();
    EXPECT_EQ(Normal(exporter.CompleteFolder), InBase(p, server.Directories.Export));
    EXPECT_EQ(Normal(exporter.DirectExportFolder), InBase(p, server.Directories.ExportDownloads));
    EXPECT_EQ(Normal(exporter.DirectExportFolder), Normal(dispatcher.DirectExportsDrop));
    EXPECT_EQ(Normal(exporter.LogFolder), InBase(p, server.Directories.Log));
    // The database is the server's.
    EXPECT_EQ(LowerCase(exporter.Database), LowerCase(server.Server.Database)) << exporter.Database;
}
