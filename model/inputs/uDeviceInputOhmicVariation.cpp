#include "model/inputs/uDeviceInputOhmicVariation.h"

KRO_ITEM_IMPLEMENTATION(TDeviceInputOhmicVariation, TDeviceInputOhmicVariation_RulesBase, "DeviceInputOhmicVariation",
                        "DeviceInputID", 21, TDeviceInputOhmicVariation_FIELDS)
