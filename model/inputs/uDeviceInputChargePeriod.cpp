/*
 * Implements the charge period kind on its rules base, keyed by DeviceInputID like TDeviceInput.
 */
#include "model/inputs/uDeviceInputChargePeriod.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputChargePeriod, TDeviceInputChargePeriod_RulesBase, "DeviceInputChargePeriod",
                        "DeviceInputID", 21, TDeviceInputChargePeriod_FIELDS)

} // namespace model
