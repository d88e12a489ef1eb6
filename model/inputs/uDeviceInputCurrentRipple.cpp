/*
 * Implements the ripple current kind on its rules base, without a custom caption.
 */
#include "model/inputs/uDeviceInputCurrentRipple.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputCurrentRipple, TDeviceInputCurrentRipple_RulesBase, "DeviceInputCurrentRipple",
                        "DeviceInputID", 21, TDeviceInputCurrentRipple_FIELDS)

} // namespace model
