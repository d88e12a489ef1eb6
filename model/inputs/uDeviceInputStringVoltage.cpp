/*
 * Implements the string voltage input by macro, with the captioned rules class and the list of its
 * own columns.
 */
#include "model/inputs/uDeviceInputStringVoltage.h"

#include "model/inputs/uDeviceInputStringVoltage_Rules.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputStringVoltage, TDeviceInputStringVoltage_Rules, "DeviceInputStringVoltage",
                        "DeviceInputID", 21, TDeviceInputStringVoltage_FIELDS)

} // namespace model
