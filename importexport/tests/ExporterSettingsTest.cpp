/*
 * Checks ReadExporterSettings against a temporary base folder, first with no settings files and
 * then with CvMonitorServer.ini and Exporter.ini written into it, so that one test covers the
 * defaults, the folders taken over from the server's settings and the exporter's own values.
 */
#include "importexport/uExporterSettings.h"
#include "KroShare/uIniFile.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

using namespace kroshare;
using namespace importexport;

// With nothing set, the folders are the ones the monitoring server serves
// and fills, so a finished client export is what its download call returns.
TEST(ExporterSettingsTest, DefaultsAgreeWithTheServersFolders)
{
    TTempFolder home;
    const TExporterSettings s = ReadExporterSettings(home.Path());
    EXPECT_EQ(s.WorkingFolder, home / "Exports/InProgress");
    EXPECT_EQ(s.CompleteFolder, home / "Exports/Complete");
    EXPECT_EQ(s.DirectExportFolder, home / "Exports/Downloads");
    EXPECT_EQ(s.MaxThreads, 1);
    EXPECT_EQ(s.MaxExportDays, 3660);
    EXPECT_TRUE(s.AutomaticEnabled && s.AutomaticAlarms && s.AutomaticSiteLogs && s.AutomaticCommStats);

    TIniFile((home / "CvMonitorServer.ini").string()).WriteString("DIRECTORIES", "Export", "/srv/out");
    TIniFile((home / "CvMonitorServer.ini").string()).WriteString("DIRECTORIES", "ExportDownloads", "Down");
    TIniFile exporter((home / "Exporter.ini").string());
    exporter.WriteString("Main", "MaxThreads", "0");
    exporter.WriteString("Main", "MaxExportDays", "31");
    exporter.WriteString("Automatic", "Alarms", "false");
    const TExporterSettings t = ReadExporterSettings(home.Path());
    // An absolute folder is taken as it stands, while the relative "Down" checked next is placed
    // under the base folder.
    EXPECT_EQ(t.CompleteFolder, "/srv/out");
    EXPECT_EQ(t.DirectExportFolder, home / "Down");
    // Zero is kept as a value of its own and does not fall back to the default of 1.
    EXPECT_EQ(t.MaxThreads, 0);
    EXPECT_EQ(t.MaxExportDays, 31);
    EXPECT_FALSE(t.AutomaticAlarms);
}
