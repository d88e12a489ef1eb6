#include "model/inputs/uDeviceInputLithiumMinCellTemperature1.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumMinCellTemperature1, TDeviceInputLithiumMinCellTemperature1_RulesBase,
                        "DeviceInputLithiumMinCellTemperature1", "DeviceInputID", 21,
                        TDeviceInputLithiumMinCellTemperature1_FIELDS)

} // namespace model
