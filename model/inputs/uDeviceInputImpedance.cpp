#include "uDeviceInputImpedance.h"

#include "uDeviceInputImpedance_Rules.h"

KRO_ITEM_IMPLEMENTATION(TDeviceInputImpedance, TDeviceInputImpedance_Rules, "DeviceInputImpedance", "DeviceInputID", 21,
                        TDeviceInputImpedance_FIELDS)
