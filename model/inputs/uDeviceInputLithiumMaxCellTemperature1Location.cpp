/*
 * Implements the kind that locates the highest cell temperature, a class apart from the
 * temperature itself and with its own item name.
 */
#include "model/inputs/uDeviceInputLithiumMaxCellTemperature1Location.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumMaxCellTemperature1Location,
                        TDeviceInputLithiumMaxCellTemperature1Location_RulesBase,
                        "DeviceInputLithiumMaxCellTemperature1Location", "DeviceInputID", 21,
                        TDeviceInputLithiumMaxCellTemperature1Location_FIELDS)

} // namespace model
