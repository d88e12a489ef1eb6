#include "model/inputs/uDeviceInputLithiumRackMode.h"

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumRackMode, TDeviceInputLithiumRackMode_RulesBase,
                        "DeviceInputLithiumRackMode", "DeviceInputID", 21, TDeviceInputLithiumRackMode_FIELDS)
