#include "model/inputs/uDeviceInputHumidity.h"

KRO_ITEM_IMPLEMENTATION(TDeviceInputHumidity, TDeviceInputHumidity_RulesBase, "DeviceInputHumidity", "DeviceInputID",
                        21, TDeviceInputHumidity_FIELDS)
