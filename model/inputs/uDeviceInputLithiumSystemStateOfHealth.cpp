#include "model/inputs/uDeviceInputLithiumSystemStateOfHealth.h"

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumSystemStateOfHealth, TDeviceInputLithiumSystemStateOfHealth_RulesBase,
                        "DeviceInputLithiumSystemStateOfHealth", "DeviceInputID", 21,
                        TDeviceInputLithiumSystemStateOfHealth_FIELDS)
