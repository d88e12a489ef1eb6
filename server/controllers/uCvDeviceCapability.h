#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "server/settings/uServerNamespace.h"

namespace server {

// A controller's hardware or firmware version: major, minor, build.
class TVersion {
public:
    TVersion() = default;
    TVersion(std::uint16_t major, std::uint16_t minor, std::uint16_t build)
        : FMajor(major), FMinor(minor), FBuild(build)
    {
    }
    // The form AsString writes, "v5.4.2": a text of more than 5 characters
    // whose first is "v" gives the numbers between its dots (what follows a
    // third dot is ignored); any other text gives 0.0.0. A part that is no
    // number raises EConvertError, one beyond 65535 ERangeError.
    explicit TVersion(std::string_view text);

    std::uint16_t Major() const { return FMajor; }
    std::uint16_t Minor() const { return FMinor; }
    std::uint16_t Build() const { return FBuild; }

    std::string AsString() const;

    // Compared by major, then minor, then build number.
    bool After(const TVersion &other) const { return *this > other; }
    bool After(std::uint16_t major, std::uint16_t minor, std::uint16_t build) const
    {
        return After(TVersion(major, minor, build));
    }
    bool Before(const TVersion &other) const { return *this < other; }
    bool Before(std::uint16_t major, std::uint16_t minor, std::uint16_t build) const
    {
        return Before(TVersion(major, minor, build));
    }
    bool Equal(const TVersion &other) const { return *this == other; }
    bool EqualorAfter(std::uint16_t major, std::uint16_t minor, std::uint16_t build) const
    {
        return !Before(major, minor, build);
    }

    friend auto operator<=>(const TVersion &, const TVersion &) = default;

private:
    // In this order for the comparison.
    std::uint16_t FMajor = 0;
    std::uint16_t FMinor = 0;
    std::uint16_t FBuild = 0;
};

enum THardwareType : std::uint8_t {
    HARDWARE_R3300 = 0, // first generation
    HARDWARE_R3301 = 1,
};

// What a controller of the given hardware and firmware versions can do:
// sensor and input counts, and which register layouts and functions it has.
//
// Threads: constant once built and given its slave address, so any thread
// may read it.
class TDeviceCapability {
public:
    TDeviceCapability(const TVersion &hardwareVersion, const TVersion &softwareVersion);
    virtual ~TDeviceCapability() = default;
    TDeviceCapability(const TDeviceCapability &) = delete;
    TDeviceCapability &operator=(const TDeviceCapability &) = delete;

    // The slave address the capability belongs to.
    int ID() const { return FID; }
    void SetID(int slaveAddress) { FID = slaveAddress; }

    const TVersion &HardwareVersion() const { return FHardwareVersion; }
    const TVersion &SoftwareVersion() const { return FSoftwareVersion; }
    THardwareType HardwareType() const { return FHardwareType; }
    bool IsR3300() const { return FHardwareType == HARDWARE_R3300; }

    int TemperatureSensors() const { return FTemperatureSensors; }
    int CurrentSensor() const { return FCurrentSensor; }
    int MaxInputs() const { return FMaxInputs; }
    int MaxInputAlarms() const { return FMaxInputAlarms; }

    bool HasSuperCapDelete() const { return FHasSuperCapDelete; }
    bool HasInputAlarms() const { return FHasInputAlarms; }
    bool HasExtraTestLimits() const { return FHasExtraTestLimits; }
    bool ClearMemoryAlarmFixed() const { return FClearMemoryAlarmFixed; }
    bool BBusII() const { return FBBusII; }
    bool HasIntermittentCharging() const { return FHasIntermittentCharging; }
    bool HasPostTemperature() const { return FHasPostTemperature; }
    bool HasExtendedStatsStructure() const { return FHasExtendedStatsStructure; }
    bool HasExtendedMBCfgStructure() const { return FHasExtendedMBCfgStructure; }
    bool HasMinMaxOhmicStringMeas() const { return FHasMinMaxOhmicStringMeas; }

private:
    void DetermineCapabilities();

    int FID = 0;
    TVersion FHardwareVersion;
    TVersion FSoftwareVersion;
    THardwareType FHardwareType = HARDWARE_R3300;
    int FTemperatureSensors = 0;
    int FCurrentSensor = 0;
    int FMaxInputs = 0;
    int FMaxInputAlarms = 0;
    bool FHasSuperCapDelete = false;
    bool FHasInputAlarms = false;
    bool FHasExtraTestLimits = false;
    bool FClearMemoryAlarmFixed = false;
    bool FBBusII = false;
    bool FHasIntermittentCharging = false;
    bool FHasPostTemperature = false;
    bool FHasExtendedStatsStructure = false;
    bool FHasExtendedMBCfgStructure = false;
    bool FHasMinMaxOhmicStringMeas = false;
};

} // namespace server
