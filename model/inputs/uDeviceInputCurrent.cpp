#include "model/inputs/uDeviceInputCurrent.h"

#include "model/inputs/uDeviceInputCurrent_Rules.h"

KRO_ITEM_IMPLEMENTATION(TDeviceInputCurrent, TDeviceInputCurrent_Rules, "DeviceInputCurrent", "DeviceInputID", 21,
                        TDeviceInputCurrent_FIELDS)
