#include "model/inputs/uDeviceInputLithiumSystemMaxCellTemperature.h"

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumSystemMaxCellTemperature,
                        TDeviceInputLithiumSystemMaxCellTemperature_RulesBase,
                        "DeviceInputLithiumSystemMaxCellTemperature", "DeviceInputID", 21,
                        TDeviceInputLithiumSystemMaxCellTemperature_FIELDS)
