#include "model/inputs/uDeviceInputLithiumStateOfCharge.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumStateOfCharge, TDeviceInputLithiumStateOfCharge_RulesBase,
                        "DeviceInputLithiumStateOfCharge", "DeviceInputID", 21, TDeviceInputLithiumStateOfCharge_FIELDS)

} // namespace model
