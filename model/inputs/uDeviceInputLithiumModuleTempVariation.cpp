#include "model/inputs/uDeviceInputLithiumModuleTempVariation.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumModuleTempVariation, TDeviceInputLithiumModuleTempVariation_RulesBase,
                        "DeviceInputLithiumModuleTempVariation", "DeviceInputID", 21,
                        TDeviceInputLithiumModuleTempVariation_FIELDS)

} // namespace model
