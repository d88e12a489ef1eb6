/*
 * Implements the lithium fuse kind on its rules base, without a custom caption.
 */
#include "model/inputs/uDeviceInputLithiumFuse.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumFuse, TDeviceInputLithiumFuse_RulesBase, "DeviceInputLithiumFuse",
                        "DeviceInputID", 21, TDeviceInputLithiumFuse_FIELDS)

} // namespace model
