/*
 * Implements the second highest cell temperature kind on its own rules base, independent of the
 * class for the highest.
 */
#include "model/inputs/uDeviceInputLithiumMaxCellTemperature2.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumMaxCellTemperature2, TDeviceInputLithiumMaxCellTemperature2_RulesBase,
                        "DeviceInputLithiumMaxCellTemperature2", "DeviceInputID", 21,
                        TDeviceInputLithiumMaxCellTemperature2_FIELDS)

} // namespace model
