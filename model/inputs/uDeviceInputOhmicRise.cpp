/*
 * Implements the ohmic rise input by macro with its rules base unchanged.
 */
#include "model/inputs/uDeviceInputOhmicRise.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputOhmicRise, TDeviceInputOhmicRise_RulesBase, "DeviceInputOhmicRise", "DeviceInputID",
                        21, TDeviceInputOhmicRise_FIELDS)

} // namespace model
