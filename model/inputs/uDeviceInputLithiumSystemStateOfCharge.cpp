#include "model/inputs/uDeviceInputLithiumSystemStateOfCharge.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumSystemStateOfCharge, TDeviceInputLithiumSystemStateOfCharge_RulesBase,
                        "DeviceInputLithiumSystemStateOfCharge", "DeviceInputID", 21,
                        TDeviceInputLithiumSystemStateOfCharge_FIELDS)

} // namespace model
