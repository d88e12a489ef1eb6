#include "model/inputs/uDeviceInputSensorFETTemperature.h"

KRO_ITEM_IMPLEMENTATION(TDeviceInputSensorFETTemperature, TDeviceInputSensorFETTemperature_RulesBase,
                        "DeviceInputSensorFETTemperature", "DeviceInputID", 21, TDeviceInputSensorFETTemperature_FIELDS)
