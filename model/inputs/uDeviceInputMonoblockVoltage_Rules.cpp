/*
 * Gives every monoblock voltage input the same caption, ignoring the item.
 */
#include "model/inputs/uDeviceInputMonoblockVoltage_Rules.h"

namespace model {

std::string TDeviceInputMonoblockVoltage_Rules::GetDisplayName(const TDeviceInputMonoblockVoltage &)
{
    return "MB(V)";
}

} // namespace model
