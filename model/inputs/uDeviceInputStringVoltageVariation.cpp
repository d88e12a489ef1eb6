#include "model/inputs/uDeviceInputStringVoltageVariation.h"

KRO_ITEM_IMPLEMENTATION(TDeviceInputStringVoltageVariation, TDeviceInputStringVoltageVariation_RulesBase,
                        "DeviceInputStringVoltageVariation", "DeviceInputID", 21,
                        TDeviceInputStringVoltageVariation_FIELDS)
