/*
 * Checks that TIniFileCvExporter reads the switches in Exporter.ini as the export service does,
 * and that a save writes them as 1 or 0 without adding keys for switches that were not changed.
 */
#include "adminutility/uIniFileCvExporter.h"

#include "KroShare/uIniFile.h"
#include "importexport/uExporterSettings.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

using namespace kroshare;
using namespace importexport;

using namespace adminutility;

namespace {

TEST(IniFileCvExporterTest, TheAutomaticSwitchesReadAsTheExportServiceReadsThem)
{
    // Any spelling of on is written back as "1" and of off as "0". "yes" reads as on here, and so
    // does a missing key.
    const struct {
        const char *Line;
        bool Enabled;
        const char *Written;
    } cases[] = {
        // A missing key is on for the export service and stays missing.
        {"", true, "<missing>"},
        {"Enabled=1\r\n", true, "1"},
        {"Enabled=true\r\n", true, "1"},
        {"Enabled=TRUE\r\n", true, "1"},
        {"Enabled=0\r\n", false, "0"},
        {"Enabled=false\r\n", false, "0"},
        {"Enabled=yes\r\n", true, "1"},
    };
    for (const auto &c : cases) {
        TTempFolder temp;
        // Alarms is off in every case and SiteLogs is left out, so both show that the Enabled line
        // under test does not influence its neighbours.
        WriteWholeFile(temp / "Exporter.ini", std::string("[Automatic]\r\n") + c.Line + "Alarms=0\r\n");
        TIniFileCvExporter model(temp.File("Exporter.ini"));
        model.Read();
        EXPECT_EQ(model.Settings().AutomaticEnabled, c.Enabled) << c.Line;
        EXPECT_FALSE(model.Settings().AutomaticEnabledAlarms) << c.Line;
        EXPECT_TRUE(model.Settings().AutomaticEnabledSiteLogs) << c.Line;
        model.Save();
        EXPECT_EQ(TIniFile(temp.File("Exporter.ini")).ReadString("Automatic", "Enabled", "<missing>"), c.Written)
            << c.Line;
        EXPECT_EQ(TIniFile(temp.File("Exporter.ini")).ReadString("Automatic", "SiteLogs", "<missing>"), "<missing>")
            << c.Line;
    }
}

TEST(IniFileCvExporterTest, ChangedSwitchesReachTheExportService)
{
    TTempFolder temp;
    TIniFileCvExporter model(temp.File("Exporter.ini"));
    // No file exists yet, so every switch starts at its default, on.
    model.Read();
    model.Settings().AutomaticEnabled = false;
    model.Settings().AutomaticEnabledCommStats = false;
    model.Save();
    const importexport::TExporterSettings service = ReadExporterSettings(temp.Path());
    EXPECT_FALSE(service.AutomaticEnabled);
    EXPECT_TRUE(service.AutomaticAlarms);
    EXPECT_TRUE(service.AutomaticSiteLogs);
    EXPECT_FALSE(service.AutomaticCommStats);
    // The save creates the file with just the two changed switches; the service takes the other
    // two from its defaults.
    EXPECT_EQ(ReadWholeFile(temp / "Exporter.ini"), "[Automatic]\r\nEnabled=0\r\nCommStats=0\r\n");
}

} // namespace
