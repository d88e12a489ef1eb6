#include "model/inputs/uDeviceInputLithiumSystemMaxCellTemperature.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumSystemMaxCellTemperature,
                        TDeviceInputLithiumSystemMaxCellTemperature_RulesBase,
                        "DeviceInputLithiumSystemMaxCellTemperature", "DeviceInputID", 21,
                        TDeviceInputLithiumSystemMaxCellTemperature_FIELDS)

} // namespace model
