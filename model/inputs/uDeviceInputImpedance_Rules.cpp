/*
 * Supplies one fixed caption for impedance inputs, whatever the record holds.
 */
#include "model/inputs/uDeviceInputImpedance_Rules.h"

namespace model {

std::string TDeviceInputImpedance_Rules::GetDisplayName(const TDeviceInputImpedance &)
{
    return "MB(Z)";
}

} // namespace model
