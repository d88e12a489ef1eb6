/*
 * Implements the state of health input through the item macro, with its plain rules base and the
 * key name "DeviceInputID".
 */
#include "model/inputs/uDeviceInputLithiumSystemStateOfHealth.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumSystemStateOfHealth, TDeviceInputLithiumSystemStateOfHealth_RulesBase,
                        "DeviceInputLithiumSystemStateOfHealth", "DeviceInputID", 21,
                        TDeviceInputLithiumSystemStateOfHealth_FIELDS)

} // namespace model
