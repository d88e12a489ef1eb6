#include "model/inputs/uDeviceInputCurrentRipple.h"

KRO_ITEM_IMPLEMENTATION(TDeviceInputCurrentRipple, TDeviceInputCurrentRipple_RulesBase, "DeviceInputCurrentRipple",
                        "DeviceInputID", 21, TDeviceInputCurrentRipple_FIELDS)
