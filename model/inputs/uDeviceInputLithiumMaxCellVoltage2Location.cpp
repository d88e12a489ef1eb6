#include "model/inputs/uDeviceInputLithiumMaxCellVoltage2Location.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumMaxCellVoltage2Location,
                        TDeviceInputLithiumMaxCellVoltage2Location_RulesBase,
                        "DeviceInputLithiumMaxCellVoltage2Location", "DeviceInputID", 21,
                        TDeviceInputLithiumMaxCellVoltage2Location_FIELDS)

} // namespace model
