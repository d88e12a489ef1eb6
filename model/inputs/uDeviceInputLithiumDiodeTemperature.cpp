#include "model/inputs/uDeviceInputLithiumDiodeTemperature.h"

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumDiodeTemperature, TDeviceInputLithiumDiodeTemperature_RulesBase,
                        "DeviceInputLithiumDiodeTemperature", "DeviceInputID", 21,
                        TDeviceInputLithiumDiodeTemperature_FIELDS)
