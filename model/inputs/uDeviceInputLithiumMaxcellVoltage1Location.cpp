#include "model/inputs/uDeviceInputLithiumMaxcellVoltage1Location.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputLithiumMaxcellVoltage1Location,
                        TDeviceInputLithiumMaxcellVoltage1Location_RulesBase,
                        "DeviceInputLithiumMaxcellVoltage1Location", "DeviceInputID", 21,
                        TDeviceInputLithiumMaxcellVoltage1Location_FIELDS)

} // namespace model
