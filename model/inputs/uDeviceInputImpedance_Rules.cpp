#include "model/inputs/uDeviceInputImpedance_Rules.h"

std::string TDeviceInputImpedance_Rules::GetDisplayName(const TDeviceInputImpedance &)
{
    return "MB(Z)";
}
