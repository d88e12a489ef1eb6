#pragma once

// Site configuration files as the exports and the R3302 write them: record
// XML by the export writer, configuration and limits documents in the
// controller's forms.

#include "KroShare/uKroFrameworkClasses.h"
#include "model/exports/uExportXMLWriter.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/uModelClasses.h"
#include "server/uServerClasses.h"
#include "testing/uTestSupport.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <sys/wait.h>

using namespace kroshare;
using namespace model;
using namespace server;

namespace SiteStructureFiles {

inline void RegisterClasses()
{
    RegisterFrameworkClasses();
    RegisterModelClasses();
    RegisterServerClasses();
}

template <typename TInput>
TInput &AddInput(TItems &list, int key, int stringNumber, int monoblockNumber)
{
    auto &input = *static_cast<TInput *>(list.Add(&TInput::StaticClass()));
    TItemUpdate bracket(input, false);
    input.SetDeviceInputID(key);
    input.SetMBStringNum(stringNumber);
    input.SetMBNum(monoblockNumber);
    input.SetDeviceName("Input " + std::to_string(key));
    // Texts a file may hold; a reader rebuilds both.
    input.SetDeviceType("99");
    input.SetConnectionString("Index=9,MBIndex=9");
    return input;
}

// A site structure of one R3300 site: two strings of two monoblock voltages
// and one string voltage each, with a socket connection record.
inline void FillSiteStructure(TExportXMLWriter &writer, const std::string &siteName, int r3300Id = 7)
{
    TExportItem &item = writer.ExportItem();
    auto &r3300 = *item.GetCvR3300s().Add();
    {
        TItemUpdate bracket(r3300, false);
        r3300.SetR3300ID(r3300Id);
        r3300.SetSiteName(siteName);
        r3300.SetMonitorType(1);
        r3300.SetHardwareVersion("3.0.0");
    }
    auto &siteInfo = *item.GetSiteInfoes().Add();
    {
        TItemUpdate bracket(siteInfo, false);
        siteInfo.SetSiteInfoID(8);
        siteInfo.SetR3300ID(r3300Id);
        siteInfo.SetDescription("Hall " + siteName);
    }
    auto &connection = *static_cast<TConnectionInfoSocket *>(
        item.GetConnectionInfoes().Add(&TConnectionInfoSocket::StaticClass()));
    {
        TItemUpdate bracket(connection, false);
        connection.SetConnectionInfoID(9);
        connection.SetHost("192.168.5.5");
        connection.SetPort(10001);
    }
    int key = 100;
    for (int stringNumber = 1; stringNumber <= 2; ++stringNumber) {
        for (int monoblock = 1; monoblock <= 2; ++monoblock)
            AddInput<TDeviceInputMonoblockVoltage>(item.GetDeviceInputMonoblockVoltages(), key++, stringNumber,
                                                   monoblock);
        AddInput<TDeviceInputStringVoltage>(item.GetDeviceInputStringVoltages(), key++, stringNumber, 0);
    }
}

inline void WriteSiteStructure(const std::string &path, const std::string &siteName)
{
    TExportXMLWriter writer;
    FillSiteStructure(writer, siteName);
    writer.SaveToFile(path);
}

// An R3302 configuration document: one string of two monoblocks with block
// voltages (type 1), the string's voltage (7) and current (4).
inline std::string ConfigurationJson(const std::string &siteName, const std::string &address)
{
    return nlohmann::json{
        {"system_info",
         {{"name", siteName},
          {"software_version", "2.4.1"},
          {"hardware_version", "B"},
          {"timezone", "Europe/London"},
          {"ip_address", address},
          {"serial_number", "SN-0042"},
          {"capabilities", {{"ws_alarms", true}}},
          {"is_lithium", false}}},
        {"string_settings", {{{"block_type", "VRLA"}, {"block_voltage", 12.5}, {"sh_id", 20}}}},
        {"scope_hierarchy_items",
         {{{"measurement_type_ids", {7, 4}}, {"sh_id", 20}, {"monoblock", 0}, {"string", 1}, {"name", "String A"}},
          {{"measurement_type_ids", {1}}, {"sh_id", 21}, {"monoblock", 1}, {"string", 1}, {"name", "A1"}},
          {{"measurement_type_ids", {1}}, {"sh_id", 22}, {"monoblock", 2}, {"string", 1}, {"name", "A2"}}}}}
        .dump();
}

inline nlohmann::json Limit(int shid, int measurementType, int stringState, double criticalHigh, double criticalLow,
                            double warningHigh, double warningLow)
{
    return {{"crit_high", criticalHigh}, {"crit_low", criticalLow},   {"warn_high", warningHigh},
            {"warn_low", warningLow},    {"sh_id", shid},             {"measurement_type_id", measurementType},
            {"string_state", stringState}};
}

// A limits document of `version` for the configuration above: block A1 in
// idle (1), block A2 in every state (5), the string current in discharge
// (4); the ohmic list carries the document's version. String thresholds for
// the string (SHID 20).
inline std::string LimitsJson(int version)
{
    return nlohmann::json{
        {"version", version},
        {"limits", {Limit(21, 1, 1, 14.4, 10.5, 14.0, 11.0), Limit(20, 4, 4, 60, -60, 50, -50)}},
        {"ohmic_limits", {Limit(22, 1, 5, 14.6, 10.6, 14.2, 11.5)}},
        {"string_state_thresholds",
         {{{"sh_id", 20}, {"charge_current", 1.5}, {"discharge_current", -2.5}, {"float_voltage", 54.5}}}}}
        .dump();
}

// An unencrypted 7z archive at `archive` made by the 7-Zip program of the
// named contents, written first into the fresh folder `source`; answers
// whether the program succeeded.
inline bool Write7z(const std::filesystem::path &archive, const std::filesystem::path &source,
                    const std::map<std::string, std::string> &entries)
{
    std::filesystem::create_directories(source);
    std::string names;
    for (const auto &[entryName, contents] : entries) {
        WriteWholeFile(source / entryName, contents);
        names += " '" + entryName + "'";
    }
    const std::string command =
        "cd '" + source.string() + "' && 7zz a -t7z '" + archive.string() + "'" + names + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace SiteStructureFiles
