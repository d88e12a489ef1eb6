#include "model/inputs/uDeviceInputCurrent_Rules.h"

std::string TDeviceInputCurrent_Rules::GetDisplayName(const TDeviceInputCurrent &)
{
    return "Current(A)";
}
