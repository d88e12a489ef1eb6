/*
 * Implements the lithium circuit breaker kind on its rules base, without a custom caption.
 */
#include "model/inputs/uDeviceInputLithiumMCCB.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumMCCB, TDeviceInputLithiumMCCB_RulesBase, "DeviceInputLithiumMCCB",
                        "DeviceInputID", 21, TDeviceInputLithiumMCCB_FIELDS)

} // namespace model
