#include "model/inputs/uDeviceInputLithiumSystemStateOfCharge.h"

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumSystemStateOfCharge, TDeviceInputLithiumSystemStateOfCharge_RulesBase,
                        "DeviceInputLithiumSystemStateOfCharge", "DeviceInputID", 21,
                        TDeviceInputLithiumSystemStateOfCharge_FIELDS)
