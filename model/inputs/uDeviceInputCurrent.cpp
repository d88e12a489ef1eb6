#include "uDeviceInputCurrent.h"

#include "uDeviceInputCurrent_Rules.h"

KRO_ITEM_IMPLEMENTATION(TDeviceInputCurrent, TDeviceInputCurrent_Rules, "DeviceInputCurrent", "DeviceInputID", 21,
                        TDeviceInputCurrent_FIELDS)
