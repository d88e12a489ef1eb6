/*
 * Implements the ambient temperature kind with its own rules struct, which supplies the caption,
 * in place of the plain base.
 */
#include "model/inputs/uDeviceInputAmbientTemperature.h"

#include "model/inputs/uDeviceInputAmbientTemperature_Rules.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputAmbientTemperature, TDeviceInputAmbientTemperature_Rules,
                        "DeviceInputAmbientTemperature", "DeviceInputID", 21, TDeviceInputAmbientTemperature_FIELDS)

} // namespace model
