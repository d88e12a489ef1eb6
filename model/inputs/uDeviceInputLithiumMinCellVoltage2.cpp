#include "model/inputs/uDeviceInputLithiumMinCellVoltage2.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumMinCellVoltage2, TDeviceInputLithiumMinCellVoltage2_RulesBase,
                        "DeviceInputLithiumMinCellVoltage2", "DeviceInputID", 21,
                        TDeviceInputLithiumMinCellVoltage2_FIELDS)

} // namespace model
