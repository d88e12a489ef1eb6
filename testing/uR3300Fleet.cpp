#include "testing/uR3300Fleet.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

namespace {

constexpr std::size_t MaxControlReply = 256 << 20;

void Raise(const std::string &message)
{
    throw ER3300Fleet(message);
}

std::string ScriptPath()
{
    const char *source = std::getenv("VELTO_SOURCE_DIR");
    if (source == nullptr || *source == '\0')
        throw ER3300Fleet("VELTO_SOURCE_DIR is not set: cannot find the R3300 fleet simulator");
    return std::string(source) + "/testing/r3300sim/r3300_fleet.py";
}

const char *ModeName(TR3300FleetMode mode)
{
    switch (mode) {
    case TR3300FleetMode::Alive:
        return "alive";
    case TR3300FleetMode::Refused:
        return "refused";
    case TR3300FleetMode::Silent:
        return "silent";
    }
    return "alive";
}

}  // namespace

TR3300Fleet::TR3300Fleet(int count)
    : FProcess({.Name = "R3300 fleet simulator",
                .FileTag = "r3300fleet",
                .Arguments = {ScriptPath(), "--count", std::to_string(count)},
                .MaxReply = MaxControlReply,
                .Throw = Raise}),
      FPorts(FProcess.Call({{"cmd", "ports"}}).at("ports").get<std::vector<int>>())
{
}

void TR3300Fleet::SetMode(int controller, TR3300FleetMode mode)
{
    FProcess.Call({{"cmd", "mode"}, {"controller", controller}, {"mode", ModeName(mode)}});
}

void TR3300Fleet::SetVersionInfo(int controller, int slave, const std::string &hardware, const std::string &software)
{
    FProcess.Call({{"cmd", "version_info"},
                   {"controller", controller},
                   {"slave", slave},
                   {"hardware", hardware},
                   {"software", software}});
}

void TR3300Fleet::SetAlarmDetail(int controller, int slave, int index, const TR3300Simulator::TAlarmDetailSlot &slot)
{
    FProcess.Call({{"cmd", "alarm_detail"},
                   {"controller", controller},
                   {"slave", slave},
                   {"index", index},
                   {"detail", TR3300Simulator::AlarmDetailJson(slot)}});
}

void TR3300Fleet::SetActiveAlarms(int controller, int slave, const std::vector<int> &indexes)
{
    FProcess.Call({{"cmd", "active_alarms"}, {"controller", controller}, {"slave", slave}, {"active", indexes}});
}

std::vector<std::vector<double>> TR3300Fleet::AlarmStatusReads(const std::vector<int> &controllers)
{
    return FProcess.Call({{"cmd", "status_reads"}, {"controllers", controllers}})
        .at("reads")
        .get<std::vector<std::vector<double>>>();
}

double TR3300Fleet::ClockMs()
{
    return FProcess.Call({{"cmd", "clock"}}).at("ms").get<double>();
}
