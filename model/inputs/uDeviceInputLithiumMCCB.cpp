#include "model/inputs/uDeviceInputLithiumMCCB.h"

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumMCCB, TDeviceInputLithiumMCCB_RulesBase, "DeviceInputLithiumMCCB",
                        "DeviceInputID", 21, TDeviceInputLithiumMCCB_FIELDS)
