#include "model/inputs/uDeviceInputLithiumStateOfCharge.h"

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumStateOfCharge, TDeviceInputLithiumStateOfCharge_RulesBase,
                        "DeviceInputLithiumStateOfCharge", "DeviceInputID", 21, TDeviceInputLithiumStateOfCharge_FIELDS)
