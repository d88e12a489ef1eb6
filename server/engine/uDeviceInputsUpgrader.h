#pragma once

#include <string>

#include "server/settings/uServerNamespace.h"

namespace model {
class TDeviceInput;
class TDeviceInputs;
} // namespace model

namespace server {

// Brings stored device inputs to the current input model: scope-hierarchy
// ids, device level, R3302 measurement type, name and description, all
// derived from the device type and the string and monoblock numbers. No
// state: any thread may upgrade lists it owns.
class TDeviceInputsUpgrader {
public:
    TDeviceInputsUpgrader() = delete;

    // With generateSHIDs the whole list is numbered afresh by the R3300
    // scope-hierarchy generator first. A DeviceType that is no number
    // raises EConvertError; the inputs before it are upgraded.
    static void UpgradeDeviceInputs(TDeviceInputs &inputs, bool generateSHIDs);
    // "String <n>" at the string level, "String <n> Block <m>" at the
    // monoblock level, empty at any other.
    static std::string GenerateDeviceName(const TDeviceInput &input);
};

// The device-type code of the input's DeviceType text; EConvertError
// "'<text>' is not a valid integer value" for a text that is no number.
int DeviceTypeCode(const TDeviceInput &input);

} // namespace server
