/*
 * Gives every string voltage input the same caption, ignoring the item.
 */
#include "model/inputs/uDeviceInputStringVoltage_Rules.h"

namespace model {

std::string TDeviceInputStringVoltage_Rules::GetDisplayName(const TDeviceInputStringVoltage &)
{
    return "String(V)";
}

} // namespace model
