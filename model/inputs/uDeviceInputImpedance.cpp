#include "model/inputs/uDeviceInputImpedance.h"

#include "model/inputs/uDeviceInputImpedance_Rules.h"

KRO_ITEM_IMPLEMENTATION(TDeviceInputImpedance, TDeviceInputImpedance_Rules, "DeviceInputImpedance", "DeviceInputID", 21,
                        TDeviceInputImpedance_FIELDS)
