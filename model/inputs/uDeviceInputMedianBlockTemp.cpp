/*
 * Implements the median block temperature input by macro, passing its rules base unchanged.
 */
#include "model/inputs/uDeviceInputMedianBlockTemp.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputMedianBlockTemp, TDeviceInputMedianBlockTemp_RulesBase,
                        "DeviceInputMedianBlockTemp", "DeviceInputID", 21, TDeviceInputMedianBlockTemp_FIELDS)

} // namespace model
