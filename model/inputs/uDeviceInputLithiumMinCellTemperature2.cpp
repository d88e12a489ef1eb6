#include "model/inputs/uDeviceInputLithiumMinCellTemperature2.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumMinCellTemperature2, TDeviceInputLithiumMinCellTemperature2_RulesBase,
                        "DeviceInputLithiumMinCellTemperature2", "DeviceInputID", 21,
                        TDeviceInputLithiumMinCellTemperature2_FIELDS)

} // namespace model
