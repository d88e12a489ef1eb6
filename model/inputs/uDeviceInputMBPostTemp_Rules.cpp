/*
 * Gives every post temperature input the same caption, ignoring the item.
 */
#include "model/inputs/uDeviceInputMBPostTemp_Rules.h"

namespace model {

std::string TDeviceInputMBPostTemp_Rules::GetDisplayName(const TDeviceInputMBPostTemp &)
{
    return "MB(T)";
}

} // namespace model
