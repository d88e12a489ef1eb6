/*
 * Implements the current kind with the rules struct that supplies its caption.
 */
#include "model/inputs/uDeviceInputCurrent.h"

#include "model/inputs/uDeviceInputCurrent_Rules.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputCurrent, TDeviceInputCurrent_Rules, "DeviceInputCurrent", "DeviceInputID", 21,
                        TDeviceInputCurrent_FIELDS)

} // namespace model
