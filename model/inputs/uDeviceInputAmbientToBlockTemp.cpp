/*
 * Implements the ambient-to-block temperature difference kind directly on its rules base, without
 * a custom caption.
 */
#include "model/inputs/uDeviceInputAmbientToBlockTemp.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputAmbientToBlockTemp, TDeviceInputAmbientToBlockTemp_RulesBase,
                        "DeviceInputAmbientToBlockTemp", "DeviceInputID", 21, TDeviceInputAmbientToBlockTemp_FIELDS)

} // namespace model
