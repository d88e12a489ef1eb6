#include "KroShare/uIniFile.h"
#include "services/uEmailConfiguration.h"
#include "emaildispatcher/uServiceSummary.h"
#include "platform/uCvServiceStatus.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

using namespace kroshare;
using namespace emaildispatcher;

namespace fs = std::filesystem;

namespace {

fs::path SourceFile(const std::string &name)
{
    return fs::path(std::getenv("VELTO_SOURCE_DIR")) / name;
}

std::string ShippedIni()
{
    return SourceFile("deploy/VeltoAdminUtility.ini").string();
}

// What a shipped unit says of its service.
struct TShippedUnit {
    std::string Program;      // ExecStart
    std::string Description;
    std::string Home;         // VELTO_HOME
};

// The units deploy/ ships, by name without ".service".
std::map<std::string, TShippedUnit> ShippedUnits()
{
    std::map<std::string, TShippedUnit> units;
    for (const auto &entry : fs::directory_iterator(SourceFile("deploy"))) {
        if (entry.path().extension() != ".service")
            continue;
        TShippedUnit &unit = units[entry.path().stem().string()];
        std::istringstream lines(ReadWholeFile(entry.path()));
        for (std::string line; std::getline(lines, line);) {
            const auto take = [&](const std::string &prefix, std::string &field) {
                if (line.starts_with(prefix))
                    field = line.substr(prefix.size());
            };
            take("ExecStart=", unit.Program);
            take("Description=", unit.Description);
            take("Environment=VELTO_HOME=", unit.Home);
        }
    }
    return units;
}

// The [Services] rows by process name.
std::map<std::string, std::string> RowsByProcess(const TMemIniFile &ini)
{
    std::map<std::string, std::string> rows;
    for (int n = 0; n < 255; ++n) {
        const std::string key = "Service" + std::to_string(n) + ".";
        if (ini.ValueExists("Services", key + "Process")) {
            EXPECT_TRUE(rows.emplace(ini.ReadString("Services", key + "Process", ""), key).second) << key;
        }
    }
    return rows;
}

} // namespace

// Each [Services] row names a unit that deploy/ ships, by its exact name,
// with the program the unit starts and its description; each shipped unit
// has a row.
TEST(ShippedAdminUtilityIni, OneRowPerShippedUnit)
{
    const TMemIniFile ini(ShippedIni());
    const std::map<std::string, TShippedUnit> units = ShippedUnits();
    const std::map<std::string, std::string> rows = RowsByProcess(ini);
    ASSERT_FALSE(units.empty());
    std::set<std::string> unitNames, rowNames;
    for (const auto &[name, unit] : units)
        unitNames.insert(name);
    for (const auto &[name, key] : rows)
        rowNames.insert(name);
    EXPECT_EQ(rowNames, unitNames);

    for (const auto &[name, key] : rows) {
        if (!units.contains(name))
            continue;
        SCOPED_TRACE(name);
        const TShippedUnit &unit = units.at(name);
        const fs::path program(unit.Program);
        EXPECT_EQ(ini.ReadString("Services", key + "Path", ""), program.parent_path().string());
        EXPECT_EQ(ini.ReadString("Services", key + "ExeName", ""), program.filename().string());
        EXPECT_EQ(ini.ReadString("Services", key + "Description", ""), unit.Description);
    }
}

// The four settings files and the base folder are where the services read
// them: the base folder every unit names as VELTO_HOME.
TEST(ShippedAdminUtilityIni, SettingsFilesLieInTheServicesBaseFolder)
{
    std::set<std::string> homes;
    for (const auto &[name, unit] : ShippedUnits())
        homes.insert(unit.Home);
    ASSERT_EQ(homes.size(), 1U);
    const fs::path home = *homes.begin();

    const TMemIniFile ini(ShippedIni());
    EXPECT_EQ(ini.ReadString("Ini", "CvRoot", ""), home.string());
    EXPECT_EQ(ini.ReadString("Ini", "CvMonitorServer", ""), (home / "CvMonitorServer.ini").string());
    EXPECT_EQ(ini.ReadString("Ini", "CvEmailDispatcher", ""), (home / EmailConfigurationFileName).string());
    EXPECT_EQ(ini.ReadString("Ini", "CvExporter", ""), (home / "Exporter.ini").string());
    // The conversion library reads its settings beside itself, and the
    // report programs load it from the base folder.
    EXPECT_EQ(ini.ReadString("Ini", "CvReportUtils", ""), (home / "CvTobrelle.ini").string());
    // The dispatcher's heartbeat looks for this file in the same folder.
    EXPECT_EQ(TEmailConfiguration(home.string()).AdminUtilityIni, (home / "VeltoAdminUtility.ini").string());
}

// The e-mail dispatcher's heartbeat lists every shipped service from the
// file, with its folder and program, then the database server.
TEST(ShippedAdminUtilityIni, TheHeartbeatListsEveryService)
{
    // A service manager that cannot be asked: every service reads stopped.
    platform::TSystemctlServiceControl control("/nonexistent/systemctl");
    const TServiceSummary summary(ShippedIni(), control);
    std::map<std::string, std::string> listed;
    for (const TServiceSummaryItem &service : summary.Services())
        listed[service.ServiceName] = (fs::path(service.Folder) / service.ExeName).string();
    std::map<std::string, std::string> expected;
    for (const auto &[name, unit] : ShippedUnits())
        expected[name] = unit.Program;
    listed.erase(TServiceSummary::DatabaseUnit);
    EXPECT_EQ(listed, expected);
}
