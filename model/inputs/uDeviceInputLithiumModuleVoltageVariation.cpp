#include "model/inputs/uDeviceInputLithiumModuleVoltageVariation.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumModuleVoltageVariation, TDeviceInputLithiumModuleVoltageVariation_RulesBase,
                        "DeviceInputLithiumModuleVoltageVariation", "DeviceInputID", 21,
                        TDeviceInputLithiumModuleVoltageVariation_FIELDS)

} // namespace model
