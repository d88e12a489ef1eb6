#include "model/inputs/uDeviceInputAmbientToBlockTemp.h"

KRO_ITEM_IMPLEMENTATION(TDeviceInputAmbientToBlockTemp, TDeviceInputAmbientToBlockTemp_RulesBase,
                        "DeviceInputAmbientToBlockTemp", "DeviceInputID", 21, TDeviceInputAmbientToBlockTemp_FIELDS)
