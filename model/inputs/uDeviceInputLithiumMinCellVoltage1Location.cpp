#include "model/inputs/uDeviceInputLithiumMinCellVoltage1Location.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumMinCellVoltage1Location,
                        TDeviceInputLithiumMinCellVoltage1Location_RulesBase,
                        "DeviceInputLithiumMinCellVoltage1Location", "DeviceInputID", 21,
                        TDeviceInputLithiumMinCellVoltage1Location_FIELDS)

} // namespace model
