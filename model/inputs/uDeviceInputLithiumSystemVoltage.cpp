/*
 * Implements the lithium system voltage input through the item macro, using its rules base as it
 * stands.
 */
#include "model/inputs/uDeviceInputLithiumSystemVoltage.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumSystemVoltage, TDeviceInputLithiumSystemVoltage_RulesBase,
                        "DeviceInputLithiumSystemVoltage", "DeviceInputID", 21, TDeviceInputLithiumSystemVoltage_FIELDS)

} // namespace model
