/*
 * Implements, through the item macro, a device input that adds no fields.
 */
#include "client/foundation/uDeviceInputStateOfCharge.h"

KRO_ITEM_IMPLEMENTATION(TDeviceInputStateOfCharge, TDeviceInputStateOfCharge_RulesBase, "DeviceInputStateOfCharge",
                        "DeviceInputID", 21, TDeviceInputStateOfCharge_FIELDS)
