#include "model/inputs/uDeviceInputAmbientTemperature_Rules.h"

std::string TDeviceInputAmbientTemperature_Rules::GetDisplayName(const TDeviceInputAmbientTemperature &)
{
    return "Ambient(°C)";
}
