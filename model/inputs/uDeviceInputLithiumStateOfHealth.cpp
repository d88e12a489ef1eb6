#include "model/inputs/uDeviceInputLithiumStateOfHealth.h"

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumStateOfHealth, TDeviceInputLithiumStateOfHealth_RulesBase,
                        "DeviceInputLithiumStateOfHealth", "DeviceInputID", 21, TDeviceInputLithiumStateOfHealth_FIELDS)
