/*
 * Rewrites each input in place from its numeric type code, which selects level, measurement type
 * and description; the level just set then decides the form of the name.
 */
#include "server/engine/uDeviceInputsUpgrader.h"

#include "KroShare/uKroUtils.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uMeasurementTypes.h"
#include "model/rules/uR3300SHIDGenerator.h"

namespace server {

namespace {

constexpr int StringLevel = 2;
constexpr int MonoblockLevel = 3;

} // namespace

int DeviceTypeCode(const TDeviceInput &input)
{
    int code = 0;
    if (!TryStrToInt(input.GetDeviceType(), code))
        throw EConvertError("'" + input.GetDeviceType() + "' is not a valid integer value");
    return code;
}

void TDeviceInputsUpgrader::UpgradeDeviceInputs(TDeviceInputs &inputs, bool generateSHIDs)
{
    if (generateSHIDs)
        TR3300SHIDGenerator::GenerateSHIDs(inputs);
    for (TDeviceInput *input : inputs.Records()) {
        // Parsed before the bracket opens, so a bad text throws with this input's level, type,
        // name and description untouched.
        const int code = DeviceTypeCode(*input);
        TItemUpdate bracket(*input);
        input->SetDeviceLevel(GetDeviceLevel(code));
        input->SetMeasurementTypeId(ConvertR3300ToR3302MeasurementType(code));
        // Must follow SetDeviceLevel: the name is chosen by the level stored in the input, and
        // would otherwise reflect the old one.
        input->SetDeviceName(GenerateDeviceName(*input));
        input->SetDeviceDescription(GetName(code));
    }
}

std::string TDeviceInputsUpgrader::GenerateDeviceName(const TDeviceInput &input)
{
    switch (input.GetDeviceLevel()) {
    case StringLevel:
        return "String " + std::to_string(input.GetMBStringNum());
    case MonoblockLevel:
        return "String " + std::to_string(input.GetMBStringNum()) + " Block " + std::to_string(input.GetMBNum());
    // UpgradeDeviceInputs stores this too, so an earlier name is erased.
    default:
        return "";
    }
}

} // namespace server
