#include "model/inputs/uDeviceInputLithiumSystemMaxCellVoltage.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumSystemMaxCellVoltage, TDeviceInputLithiumSystemMaxCellVoltage_RulesBase,
                        "DeviceInputLithiumSystemMaxCellVoltage", "DeviceInputID", 21,
                        TDeviceInputLithiumSystemMaxCellVoltage_FIELDS)

} // namespace model
