#include "model/inputs/uDeviceInputLithiumModuleVoltage.h"

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumModuleVoltage, TDeviceInputLithiumModuleVoltage_RulesBase,
                        "DeviceInputLithiumModuleVoltage", "DeviceInputID", 21, TDeviceInputLithiumModuleVoltage_FIELDS)
