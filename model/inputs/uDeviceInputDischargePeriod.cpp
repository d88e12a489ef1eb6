/*
 * Implements the discharge period kind on its rules base, keyed by DeviceInputID like
 * TDeviceInput.
 */
#include "model/inputs/uDeviceInputDischargePeriod.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputDischargePeriod, TDeviceInputDischargePeriod_RulesBase,
                        "DeviceInputDischargePeriod", "DeviceInputID", 21, TDeviceInputDischargePeriod_FIELDS)

} // namespace model
