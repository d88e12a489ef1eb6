#include "model/inputs/uDeviceInputOhmicRise.h"

KRO_ITEM_IMPLEMENTATION(TDeviceInputOhmicRise, TDeviceInputOhmicRise_RulesBase, "DeviceInputOhmicRise", "DeviceInputID",
                        21, TDeviceInputOhmicRise_FIELDS)
