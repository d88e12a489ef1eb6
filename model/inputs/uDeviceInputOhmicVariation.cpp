/*
 * Implements the ohmic variation input by macro, with its rules base unchanged.
 */
#include "model/inputs/uDeviceInputOhmicVariation.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputOhmicVariation, TDeviceInputOhmicVariation_RulesBase, "DeviceInputOhmicVariation",
                        "DeviceInputID", 21, TDeviceInputOhmicVariation_FIELDS)

} // namespace model
