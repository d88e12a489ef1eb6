/*
 * Implements the impedance variation kind on its rules base, without the impedance kind's caption.
 */
#include "model/inputs/uDeviceInputImpedanceVariation.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputImpedanceVariation, TDeviceInputImpedanceVariation_RulesBase,
                        "DeviceInputImpedanceVariation", "DeviceInputID", 21, TDeviceInputImpedanceVariation_FIELDS)

} // namespace model
