/*
 * Implements the ripple voltage input by macro, with its rules base and no caption override.
 */
#include "model/inputs/uDeviceInputMBVoltageRipple.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputMBVoltageRipple, TDeviceInputMBVoltageRipple_RulesBase,
                        "DeviceInputMBVoltageRipple", "DeviceInputID", 21, TDeviceInputMBVoltageRipple_FIELDS)

} // namespace model
