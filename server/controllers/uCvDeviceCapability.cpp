#include "server/controllers/uCvDeviceCapability.h"

#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroUtils.h"

#include <limits>

namespace server {

namespace {

std::uint16_t VersionNumber(std::string_view part)
{
    int value = 0;
    if (!TryStrToInt(part, value))
        throw EConvertError("'" + std::string(part) + "' is not a valid integer value");
    if (value < 0 || value > std::numeric_limits<std::uint16_t>::max())
        throw ERangeError("Version number " + std::string(part) + " is out of range");
    return static_cast<std::uint16_t>(value);
}

} // namespace

TVersion::TVersion(std::string_view text)
{
    if (text.size() <= 5 || text.front() != 'v')
        return;
    std::string_view rest = text.substr(1);
    // The part up to the next dot, or to the end when there is none.
    const auto next = [&rest] {
        const std::size_t dot = rest.find('.');
        const std::string_view part = rest.substr(0, dot);
        rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
        return VersionNumber(part);
    };
    FMajor = next();
    FMinor = next();
    FBuild = next();
}

std::string TVersion::AsString() const
{
    return "v" + std::to_string(FMajor) + "." + std::to_string(FMinor) + "." + std::to_string(FBuild);
}

TDeviceCapability::TDeviceCapability(const TVersion &hardwareVersion, const TVersion &softwareVersion)
    : FHardwareVersion(hardwareVersion), FSoftwareVersion(softwareVersion)
{
    DetermineCapabilities();
}

void TDeviceCapability::DetermineCapabilities()
{
    const TVersion &software = FSoftwareVersion;
    FHardwareType = FHardwareVersion.Major() >= 3 ? HARDWARE_R3301 : HARDWARE_R3300;
    const bool later = FHardwareType == HARDWARE_R3301;
    FTemperatureSensors = later ? 5 : 4;
    FCurrentSensor = later ? 5 : 4;
    FMaxInputs = later ? 4 : 1;
    FMaxInputAlarms = later ? 64 : 16;
    FHasSuperCapDelete = later && software.EqualorAfter(2, 5, 16);
    FHasInputAlarms = software.EqualorAfter(3, 1, 0);
    FHasExtraTestLimits = FHasInputAlarms;
    FClearMemoryAlarmFixed = software.EqualorAfter(2, 5, 28);
    FBBusII = later && software.EqualorAfter(5, 0, 0);
    FHasPostTemperature = software.EqualorAfter(5, 4, 0);
    FHasIntermittentCharging = software.EqualorAfter(5, 2, 36);
    FHasExtendedStatsStructure = software.EqualorAfter(5, 4, 2);
    FHasExtendedMBCfgStructure = software.EqualorAfter(5, 4, 0);
    FHasMinMaxOhmicStringMeas = software.EqualorAfter(5, 4, 0);
}

} // namespace server
