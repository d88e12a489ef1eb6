/*
 * Implements the string voltage variation input by macro, with its rules base and the key name
 * "DeviceInputID".
 */
#include "model/inputs/uDeviceInputStringVoltageVariation.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputStringVoltageVariation, TDeviceInputStringVoltageVariation_RulesBase,
                        "DeviceInputStringVoltageVariation", "DeviceInputID", 21,
                        TDeviceInputStringVoltageVariation_FIELDS)

} // namespace model
