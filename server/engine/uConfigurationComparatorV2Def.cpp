/*
 * Maps device input classes to comparison codes, and codes to display texts through tables indexed
 * by the code's value.
 */
#include "server/engine/uConfigurationComparatorV2Def.h"

#include "model/inputs/uDeviceInputAmbientTemperature.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/inputs/uDeviceInputMBPostTemp.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/inputs/uDeviceInputStringVoltage.h"

#include <array>
#include <utility>

namespace server {

namespace {

// The position is the code: entry 4, "Monoblock Voltage", belongs to cotMonoblockVoltage. A new
// code needs its text at the matching position and a larger array size.
constexpr std::array<std::string_view, 10> ObjectTypeTexts = {
    "Monitor Configuration", "Site Configuration", "Connection Configuration", "Battery Type", "Monoblock Voltage",
    "Ambient Temperature",   "String Voltage",     "Current",                  "Impedance",    "Post Temperature",
};

// Indexed the same way, so the order must follow TComparisonResultType.
constexpr std::array<std::string_view, 3> ResultTypeTexts = {"Create new", "Delete", "Update"};

} // namespace

TComparisonObjectType ComparisonObjectTypeOfInput(TItemClass inputClass)
{
    const std::pair<TItemClass, TComparisonObjectType> kinds[] = {
        {&TDeviceInputMonoblockVoltage::StaticClass(), cotMonoblockVoltage},
        {&TDeviceInputAmbientTemperature::StaticClass(), cotAmbientTemperature},
        {&TDeviceInputStringVoltage::StaticClass(), cotStringVoltage},
        {&TDeviceInputCurrent::StaticClass(), cotCurrent},
        {&TDeviceInputImpedance::StaticClass(), cotImpedance},
        {&TDeviceInputMBPostTemp::StaticClass(), cotPostTemperature},
    };
    // Class descriptors are compared by address, so a derived class matches no entry and falls
    // through to cotMonitor.
    for (const auto &[kind, code] : kinds)
        if (kind == inputClass)
            return code;
    return cotMonitor;
}

std::string_view ComparisonObjectTypeText(int objectType)
{
    // The sign is tested before the cast, since a negative int would become a huge index. Codes 0
    // to 9 pass; -1 and 10 give an empty view.
    return objectType >= 0 && objectType < static_cast<int>(ObjectTypeTexts.size())
               ? ObjectTypeTexts[static_cast<std::size_t>(objectType)]
               : std::string_view();
}

std::string_view ComparisonResultTypeText(int resultType)
{
    return resultType >= 0 && resultType < static_cast<int>(ResultTypeTexts.size())
               ? ResultTypeTexts[static_cast<std::size_t>(resultType)]
               : std::string_view();
}

} // namespace server
