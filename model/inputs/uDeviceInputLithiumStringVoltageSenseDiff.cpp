#include "model/inputs/uDeviceInputLithiumStringVoltageSenseDiff.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumStringVoltageSenseDiff, TDeviceInputLithiumStringVoltageSenseDiff_RulesBase,
                        "DeviceInputLithiumStringVoltageSenseDiff", "DeviceInputID", 21,
                        TDeviceInputLithiumStringVoltageSenseDiff_FIELDS)

} // namespace model
