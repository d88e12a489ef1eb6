/*
 * Implements the lithium cell balancing kind on its rules base, keyed by DeviceInputID like
 * TDeviceInput.
 */
#include "model/inputs/uDeviceInputLithiumCellBalancing.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumCellBalancing, TDeviceInputLithiumCellBalancing_RulesBase,
                        "DeviceInputLithiumCellBalancing", "DeviceInputID", 21, TDeviceInputLithiumCellBalancing_FIELDS)

} // namespace model
