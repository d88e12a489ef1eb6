#include "model/inputs/uDeviceInputLithiumModuleVoltage.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumModuleVoltage, TDeviceInputLithiumModuleVoltage_RulesBase,
                        "DeviceInputLithiumModuleVoltage", "DeviceInputID", 21, TDeviceInputLithiumModuleVoltage_FIELDS)

} // namespace model
