#include "model/inputs/uDeviceInputLithiumModuleVoltageSenseDiff.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumModuleVoltageSenseDiff, TDeviceInputLithiumModuleVoltageSenseDiff_RulesBase,
                        "DeviceInputLithiumModuleVoltageSenseDiff", "DeviceInputID", 21,
                        TDeviceInputLithiumModuleVoltageSenseDiff_FIELDS)

} // namespace model
