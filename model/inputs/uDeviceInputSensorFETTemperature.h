/*
 * Declares the sensor transistor temperature input and its list. Its field macro is empty, so a
 * column added there would reach the item, rules and implementation macros together.
 */
#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The temperature of a monoblock sensor's switching transistor.

#define TDeviceInputSensorFETTemperature_FIELDS(F)

namespace model {

class TDeviceInputSensorFETTemperature : public TDeviceInput {
    KRO_ITEM(TDeviceInputSensorFETTemperature, TDeviceInput, TDeviceInputSensorFETTemperature_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputSensorFETTemperature, TDeviceInputSensorFETTemperature_FIELDS)

class TDeviceInputSensorFETTemperatures : public TItems {
    KRO_ITEMS(TDeviceInputSensorFETTemperatures, TDeviceInputSensorFETTemperature)
};

} // namespace model
