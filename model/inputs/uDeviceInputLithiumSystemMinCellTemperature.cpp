#include "model/inputs/uDeviceInputLithiumSystemMinCellTemperature.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumSystemMinCellTemperature,
                        TDeviceInputLithiumSystemMinCellTemperature_RulesBase,
                        "DeviceInputLithiumSystemMinCellTemperature", "DeviceInputID", 21,
                        TDeviceInputLithiumSystemMinCellTemperature_FIELDS)

} // namespace model
