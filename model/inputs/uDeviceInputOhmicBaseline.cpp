/*
 * Implements the ohmic baseline input by macro, passing the field list that carries Baseline.
 */
#include "model/inputs/uDeviceInputOhmicBaseline.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputOhmicBaseline, TDeviceInputOhmicBaseline_RulesBase, "DeviceInputOhmicBaseline",
                        "DeviceInputID", 21, TDeviceInputOhmicBaseline_FIELDS)

} // namespace model
