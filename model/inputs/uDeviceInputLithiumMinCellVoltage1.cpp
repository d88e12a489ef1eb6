#include "model/inputs/uDeviceInputLithiumMinCellVoltage1.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumMinCellVoltage1, TDeviceInputLithiumMinCellVoltage1_RulesBase,
                        "DeviceInputLithiumMinCellVoltage1", "DeviceInputID", 21,
                        TDeviceInputLithiumMinCellVoltage1_FIELDS)

} // namespace model
