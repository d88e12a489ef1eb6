#include "uDeviceInputMonoblockVoltage.h"

#include "uDeviceInputMonoblockVoltage_Rules.h"

KRO_ITEM_IMPLEMENTATION(TDeviceInputMonoblockVoltage, TDeviceInputMonoblockVoltage_Rules, "DeviceInputMonoblockVoltage",
                        "DeviceInputID", 21, TDeviceInputMonoblockVoltage_FIELDS)
