#include "model/inputs/uDeviceInputLithiumSystemMinCellVoltage.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumSystemMinCellVoltage, TDeviceInputLithiumSystemMinCellVoltage_RulesBase,
                        "DeviceInputLithiumSystemMinCellVoltage", "DeviceInputID", 21,
                        TDeviceInputLithiumSystemMinCellVoltage_FIELDS)

} // namespace model
