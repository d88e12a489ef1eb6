#include "model/inputs/uDeviceInputStringVoltage_Rules.h"

std::string TDeviceInputStringVoltage_Rules::GetDisplayName(const TDeviceInputStringVoltage &)
{
    return "String(V)";
}
