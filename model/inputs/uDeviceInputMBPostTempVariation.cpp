/*
 * Implements the post temperature variation input by macro, with its rules base and no caption
 * override.
 */
#include "model/inputs/uDeviceInputMBPostTempVariation.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputMBPostTempVariation, TDeviceInputMBPostTempVariation_RulesBase,
                        "DeviceInputMBPostTempVariation", "DeviceInputID", 21, TDeviceInputMBPostTempVariation_FIELDS)

} // namespace model
