#include "model/inputs/uDeviceInputMBPostTemp_Rules.h"

std::string TDeviceInputMBPostTemp_Rules::GetDisplayName(const TDeviceInputMBPostTemp &)
{
    return "MB(T)";
}
