#include "model/inputs/uDeviceInputMonoblockVoltage_Rules.h"

std::string TDeviceInputMonoblockVoltage_Rules::GetDisplayName(const TDeviceInputMonoblockVoltage &)
{
    return "MB(V)";
}
