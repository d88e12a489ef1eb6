#include "model/inputs/uDeviceInputLithiumMinCellTemperature1Location.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumMinCellTemperature1Location,
                        TDeviceInputLithiumMinCellTemperature1Location_RulesBase,
                        "DeviceInputLithiumMinCellTemperature1Location", "DeviceInputID", 21,
                        TDeviceInputLithiumMinCellTemperature1Location_FIELDS)

} // namespace model
