/*
 * Implements the median ambient temperature input by macro, passing its rules base unchanged.
 */
#include "model/inputs/uDeviceInputMedianAmbientTemp.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputMedianAmbientTemp, TDeviceInputMedianAmbientTemp_RulesBase,
                        "DeviceInputMedianAmbientTemp", "DeviceInputID", 21, TDeviceInputMedianAmbientTemp_FIELDS)

} // namespace model
