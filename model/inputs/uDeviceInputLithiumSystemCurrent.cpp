#include "model/inputs/uDeviceInputLithiumSystemCurrent.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumSystemCurrent, TDeviceInputLithiumSystemCurrent_RulesBase,
                        "DeviceInputLithiumSystemCurrent", "DeviceInputID", 21, TDeviceInputLithiumSystemCurrent_FIELDS)

} // namespace model
