#include "model/inputs/uDeviceInputLithiumModuleSumVoltage.h"

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumModuleSumVoltage, TDeviceInputLithiumModuleSumVoltage_RulesBase,
                        "DeviceInputLithiumModuleSumVoltage", "DeviceInputID", 21,
                        TDeviceInputLithiumModuleSumVoltage_FIELDS)
