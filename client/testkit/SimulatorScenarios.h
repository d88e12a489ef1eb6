#pragma once

#include "testing/uR3300Simulator.h"
#include "testing/uR3302Simulator.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Whole controller states for the settings tests, one call each, on the
// simulators of a world. Each call replaces what it names and leaves the
// rest of the controller as it was. The simulators are thread-safe; these
// calls are made from the test's thread.
namespace scenario {

// ---- R3300 ----

// The addresses a controller answers as: its own slave and the gateway
// address, which the searches and the add-system checks read.
inline constexpr std::array<int, 2> R3300Slaves{1, 247};
// The most strings an R3300 holds.
inline constexpr int R3300Strings = 16;

// The site name the controller keeps (at most 32 bytes in Windows-1252).
inline void SetName(TR3300Simulator &simulator, const std::string &name)
{
    for (const int slave : R3300Slaves)
        simulator.SetSiteName(slave, name);
}

// Each read of the clock answers `time` ("YYYY-MM-DD hh:mm:ss"), which then
// moves on by `stepSeconds`; a write sets it.
inline void SetClock(TR3300Simulator &simulator, const std::string &time, int stepSeconds = 0)
{
    for (const int slave : R3300Slaves)
        simulator.SetClock(slave, time, stepSeconds);
}

// Strings 1 to `strings` configured with `blocksPerString` monoblocks each,
// numbered on across the strings, of the cell type (0: configured nowhere);
// the strings after them unconfigured. At most R3300Strings.
inline void SetStrings(TR3300Simulator &simulator, int strings, int blocksPerString, int cellType = 1)
{
    for (const int slave : R3300Slaves)
        for (int s = 1; s <= R3300Strings; ++s) {
            const bool configured = s <= strings;
            const int first = configured ? (s - 1) * blocksPerString + 1 : 0;
            const int last = configured ? s * blocksPerString : 0;
            simulator.SetStringConfig(slave, s, first, last, {}, {}, configured ? cellType : 0);
        }
}

// No string has a cell type: the controller is not configured.
inline void SetNotConfigured(TR3300Simulator &simulator) { SetStrings(simulator, 0, 0); }

// The hardware and software versions the controller reports
// ("major.minor.build").
inline void SetFirmware(TR3300Simulator &simulator, const std::string &hardware, const std::string &software)
{
    for (const int slave : R3300Slaves)
        simulator.SetVersionInfo(slave, hardware, software);
}

// No request gets an answer until Answer: a controller switched off.
inline void Silence(TR3300Simulator &simulator)
{
    simulator.ClearScripts();
    simulator.Script({.Count = -1, .Silence = true});
}
// Every request answered again; other scripts go too.
inline void Answer(TR3300Simulator &simulator) { simulator.ClearScripts(); }

// Discovery probes answered with the hardware address (a whole answer of
// 30 bytes), or not at all.
inline void SetProbeAnswer(TR3300Simulator &simulator, const std::vector<std::uint8_t> &hardwareAddress = {0, 0, 0, 0, 0, 0})
{
    simulator.SetProbeReply(30, hardwareAddress);
}
inline void NoProbeAnswer(TR3300Simulator &simulator) { simulator.SetProbeReply(std::nullopt); }

// ---- R3302 ----

// What an R3302 says it is: the name in its configuration, its system
// information and its site settings, the software version in its
// configuration (MINIMUM_R3302_VERSION, 2.3.1 unless set, and below are
// refused when a system is added), the platform in its system information.
struct TR3302Identity {
    std::string Name;
    std::string SoftwareVersion = "2.4.1";
    int PlatformId = 3;
};
inline constexpr const char *SupportedR3302Version = "2.4.1";
inline constexpr const char *UnsupportedR3302Version = "2.3.1";

inline void SetIdentity(TR3302Simulator &simulator, const TR3302Identity &identity)
{
    simulator.SetSystemInfo(identity.Name, identity.SoftwareVersion, identity.PlatformId);
    simulator.SetReply("GET", R3302SimPath::SystemInfo,
                       nlohmann::json{{"name", identity.Name}, {"platform_id", identity.PlatformId}});
    simulator.SetReply("GET", R3302SimPath::SiteNames,
                       nlohmann::json{{"data", {{"facility", identity.Name + " Yard"}, {"name", identity.Name}}}});
}

// The configuration: the identity and strings 1 to `strings` with
// `blocksPerString` monoblocks each (none: not configured). Unlike an
// R3300 an R3302 may report more than 16 strings.
inline void SetStrings(TR3302Simulator &simulator, const TR3302Identity &identity, int strings, int blocksPerString)
{
    nlohmann::json document = nlohmann::json::parse(TR3302Simulator::FixtureText("configuration.json"));
    document["system_info"]["name"] = identity.Name;
    document["system_info"]["software_version"] = identity.SoftwareVersion;
    document["system_info"]["platform_id"] = identity.PlatformId;
    nlohmann::json settings = nlohmann::json::array();
    nlohmann::json items = nlohmann::json::array({{{"measurement_type_ids", nlohmann::json::array()},
                                                   {"sh_id", 1}, {"monoblock", 0}, {"string", 0}, {"name", "System"}}});
    for (int s = 1; s <= strings; ++s) {
        const int string = 1000 * s;
        settings.push_back({{"block_type", "VRLA"}, {"block_voltage", 12.0}, {"sh_id", string}});
        items.push_back({{"measurement_type_ids", {4, 7, 22}}, {"sh_id", string}, {"monoblock", 0}, {"string", s},
                         {"name", "String " + std::to_string(s)}});
        for (int b = 1; b <= blocksPerString; ++b)
            items.push_back({{"measurement_type_ids", {1, 3, 5}}, {"sh_id", string + b}, {"monoblock", b},
                             {"string", s}, {"name", "String " + std::to_string(s) + " Block " + std::to_string(b)}});
    }
    document["string_settings"] = settings;
    document["scope_hierarchy_items"] = items;
    simulator.SetReply("GET", R3302SimPath::Configuration, document);
}

// The controller holds `recordings` discharge recordings of string 1, all
// started on the day of `startTimestamp` (seconds since 1970 in the
// controller's local time), a minute apart. A new system's first download
// takes at most 10 + ADD_SITE_MAX_DOWNLOADS_PER_DAY (1 unless set) a day and
// string: 12 of one day are too many.
inline void SetStoredDownloads(TR3302Simulator &simulator, int recordings, long long startTimestamp = 1700003600)
{
    nlohmann::json logs = nlohmann::json::array();
    for (int k = 0; k < recordings; ++k)
        logs.push_back({{"file_timestamp", startTimestamp + 60 * k - 3600},
                        {"is_being_written", false},
                        {"local_start_timestamp", startTimestamp + 60 * k},
                        {"local_end_timestamp", startTimestamp + 60 * k + 30},
                        {"string_index", 1},
                        {"sub_type", "discharge"}});
    simulator.SetReply("GET", R3302SimPath::TriggeredList, nlohmann::json{{"triggered_logs", logs}});
}

// Every request's connection closes without an answer until Answer.
inline void Silence(TR3302Simulator &simulator)
{
    simulator.ClearFaults();
    simulator.Fault({.Count = -1, .Drop = true});
}
// Every request answered again; other faults go too.
inline void Answer(TR3302Simulator &simulator) { simulator.ClearFaults(); }

// Service queries answered as an R3302 of that instance name, or not at all
// (the simulator must have been made with an mDNS port).
inline void SetMdnsAnswer(TR3302Simulator &simulator, const std::string &instance = "R3302-000001")
{
    simulator.SetMdnsReply({.Instance = instance});
}
inline void NoMdnsAnswer(TR3302Simulator &simulator) { simulator.SetMdnsReply({.Silent = true}); }

} // namespace scenario
