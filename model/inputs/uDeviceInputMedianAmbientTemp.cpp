#include "model/inputs/uDeviceInputMedianAmbientTemp.h"

KRO_ITEM_IMPLEMENTATION(TDeviceInputMedianAmbientTemp, TDeviceInputMedianAmbientTemp_RulesBase,
                        "DeviceInputMedianAmbientTemp", "DeviceInputID", 21, TDeviceInputMedianAmbientTemp_FIELDS)
