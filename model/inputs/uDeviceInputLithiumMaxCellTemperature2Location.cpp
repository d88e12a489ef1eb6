/*
 * Implements the kind that locates the second highest cell temperature, with a rules base and item
 * name of its own.
 */
#include "model/inputs/uDeviceInputLithiumMaxCellTemperature2Location.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumMaxCellTemperature2Location,
                        TDeviceInputLithiumMaxCellTemperature2Location_RulesBase,
                        "DeviceInputLithiumMaxCellTemperature2Location", "DeviceInputID", 21,
                        TDeviceInputLithiumMaxCellTemperature2Location_FIELDS)

} // namespace model
