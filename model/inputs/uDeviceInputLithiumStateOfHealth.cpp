#include "model/inputs/uDeviceInputLithiumStateOfHealth.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumStateOfHealth, TDeviceInputLithiumStateOfHealth_RulesBase,
                        "DeviceInputLithiumStateOfHealth", "DeviceInputID", 21, TDeviceInputLithiumStateOfHealth_FIELDS)

} // namespace model
