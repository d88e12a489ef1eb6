/*
 * Implements the sensor transistor temperature input by macro, with its rules base and no caption
 * override.
 */
#include "model/inputs/uDeviceInputSensorFETTemperature.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputSensorFETTemperature, TDeviceInputSensorFETTemperature_RulesBase,
                        "DeviceInputSensorFETTemperature", "DeviceInputID", 21, TDeviceInputSensorFETTemperature_FIELDS)

} // namespace model
