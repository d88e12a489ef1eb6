#include "model/inputs/uDeviceInputLithiumRackMode.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumRackMode, TDeviceInputLithiumRackMode_RulesBase,
                        "DeviceInputLithiumRackMode", "DeviceInputID", 21, TDeviceInputLithiumRackMode_FIELDS)

} // namespace model
