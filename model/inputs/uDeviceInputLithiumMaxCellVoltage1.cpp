#include "model/inputs/uDeviceInputLithiumMaxCellVoltage1.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumMaxCellVoltage1, TDeviceInputLithiumMaxCellVoltage1_RulesBase,
                        "DeviceInputLithiumMaxCellVoltage1", "DeviceInputID", 21,
                        TDeviceInputLithiumMaxCellVoltage1_FIELDS)

} // namespace model
