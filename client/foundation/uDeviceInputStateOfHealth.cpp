/*
 * Implements, through the item macro, a device input that adds no fields.
 */
#include "client/foundation/uDeviceInputStateOfHealth.h"

KRO_ITEM_IMPLEMENTATION(TDeviceInputStateOfHealth, TDeviceInputStateOfHealth_RulesBase, "DeviceInputStateOfHealth",
                        "DeviceInputID", 21, TDeviceInputStateOfHealth_FIELDS)
