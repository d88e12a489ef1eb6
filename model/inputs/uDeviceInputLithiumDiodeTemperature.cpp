/*
 * Implements the lithium diode temperature kind on its rules base, keyed by DeviceInputID like
 * TDeviceInput.
 */
#include "model/inputs/uDeviceInputLithiumDiodeTemperature.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumDiodeTemperature, TDeviceInputLithiumDiodeTemperature_RulesBase,
                        "DeviceInputLithiumDiodeTemperature", "DeviceInputID", 21,
                        TDeviceInputLithiumDiodeTemperature_FIELDS)

} // namespace model
