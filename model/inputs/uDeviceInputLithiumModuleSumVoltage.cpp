#include "model/inputs/uDeviceInputLithiumModuleSumVoltage.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumModuleSumVoltage, TDeviceInputLithiumModuleSumVoltage_RulesBase,
                        "DeviceInputLithiumModuleSumVoltage", "DeviceInputID", 21,
                        TDeviceInputLithiumModuleSumVoltage_FIELDS)

} // namespace model
