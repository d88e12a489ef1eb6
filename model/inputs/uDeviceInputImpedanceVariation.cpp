#include "model/inputs/uDeviceInputImpedanceVariation.h"

KRO_ITEM_IMPLEMENTATION(TDeviceInputImpedanceVariation, TDeviceInputImpedanceVariation_RulesBase,
                        "DeviceInputImpedanceVariation", "DeviceInputID", 21, TDeviceInputImpedanceVariation_FIELDS)
