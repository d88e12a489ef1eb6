#include "model/inputs/uDeviceInputLithiumMinCellVoltage2Location.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumMinCellVoltage2Location,
                        TDeviceInputLithiumMinCellVoltage2Location_RulesBase,
                        "DeviceInputLithiumMinCellVoltage2Location", "DeviceInputID", 21,
                        TDeviceInputLithiumMinCellVoltage2Location_FIELDS)

} // namespace model
