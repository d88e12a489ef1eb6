#include "model/inputs/uDeviceInputLithiumModuleVoltageSenseDiff.h"

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumModuleVoltageSenseDiff, TDeviceInputLithiumModuleVoltageSenseDiff_RulesBase,
                        "DeviceInputLithiumModuleVoltageSenseDiff", "DeviceInputID", 21,
                        TDeviceInputLithiumModuleVoltageSenseDiff_FIELDS)
