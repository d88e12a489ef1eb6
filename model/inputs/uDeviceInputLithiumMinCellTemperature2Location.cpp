#include "model/inputs/uDeviceInputLithiumMinCellTemperature2Location.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumMinCellTemperature2Location,
                        TDeviceInputLithiumMinCellTemperature2Location_RulesBase,
                        "DeviceInputLithiumMinCellTemperature2Location", "DeviceInputID", 21,
                        TDeviceInputLithiumMinCellTemperature2Location_FIELDS)

} // namespace model
