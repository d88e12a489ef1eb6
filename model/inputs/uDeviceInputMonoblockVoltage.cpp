/*
 * Implements the monoblock voltage input by macro, with the derived rules class that gives it a
 * fixed caption.
 */
#include "model/inputs/uDeviceInputMonoblockVoltage.h"

#include "model/inputs/uDeviceInputMonoblockVoltage_Rules.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputMonoblockVoltage, TDeviceInputMonoblockVoltage_Rules, "DeviceInputMonoblockVoltage",
                        "DeviceInputID", 21, TDeviceInputMonoblockVoltage_FIELDS)

} // namespace model
