#include "model/inputs/uDeviceInputLithiumSumVoltage.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumSumVoltage, TDeviceInputLithiumSumVoltage_RulesBase,
                        "DeviceInputLithiumSumVoltage", "DeviceInputID", 21, TDeviceInputLithiumSumVoltage_FIELDS)

} // namespace model
