/*
 * Implements the monoblock voltage variation input by macro, with its rules base and the key name
 * "DeviceInputID".
 */
#include "model/inputs/uDeviceInputMonoblockVoltageVariation.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputMonoblockVoltageVariation, TDeviceInputMonoblockVoltageVariation_RulesBase,
                        "DeviceInputMonoblockVoltageVariation", "DeviceInputID", 21,
                        TDeviceInputMonoblockVoltageVariation_FIELDS)

} // namespace model
