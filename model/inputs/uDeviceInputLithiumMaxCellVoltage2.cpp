#include "model/inputs/uDeviceInputLithiumMaxCellVoltage2.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumMaxCellVoltage2, TDeviceInputLithiumMaxCellVoltage2_RulesBase,
                        "DeviceInputLithiumMaxCellVoltage2", "DeviceInputID", 21,
                        TDeviceInputLithiumMaxCellVoltage2_FIELDS)

} // namespace model
