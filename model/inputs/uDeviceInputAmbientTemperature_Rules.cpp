/*
 * Supplies one fixed caption for ambient temperature inputs, whatever the record holds.
 */
#include "model/inputs/uDeviceInputAmbientTemperature_Rules.h"

namespace model {

std::string TDeviceInputAmbientTemperature_Rules::GetDisplayName(const TDeviceInputAmbientTemperature &)
{
    return "Ambient(°C)";
}

} // namespace model
