#include "model/inputs/uDeviceInputLithiumStringVoltageSenseDiff.h"

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumStringVoltageSenseDiff, TDeviceInputLithiumStringVoltageSenseDiff_RulesBase,
                        "DeviceInputLithiumStringVoltageSenseDiff", "DeviceInputID", 21,
                        TDeviceInputLithiumStringVoltageSenseDiff_FIELDS)
