/*
 * Implements the impedance kind, which has columns of its own and a custom caption.
 */
#include "model/inputs/uDeviceInputImpedance.h"

#include "model/inputs/uDeviceInputImpedance_Rules.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputImpedance, TDeviceInputImpedance_Rules, "DeviceInputImpedance", "DeviceInputID", 21,
                        TDeviceInputImpedance_FIELDS)

} // namespace model
