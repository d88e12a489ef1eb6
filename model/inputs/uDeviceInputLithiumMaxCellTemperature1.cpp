/*
 * Implements the highest cell temperature kind; its item name differs from the second highest only
 * in the final digit.
 */
#include "model/inputs/uDeviceInputLithiumMaxCellTemperature1.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumMaxCellTemperature1, TDeviceInputLithiumMaxCellTemperature1_RulesBase,
                        "DeviceInputLithiumMaxCellTemperature1", "DeviceInputID", 21,
                        TDeviceInputLithiumMaxCellTemperature1_FIELDS)

} // namespace model
