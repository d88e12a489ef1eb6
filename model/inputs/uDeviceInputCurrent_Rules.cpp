/*
 * Supplies one fixed caption, with its unit, for current inputs.
 */
#include "model/inputs/uDeviceInputCurrent_Rules.h"

namespace model {

std::string TDeviceInputCurrent_Rules::GetDisplayName(const TDeviceInputCurrent &)
{
    return "Current(A)";
}

} // namespace model
