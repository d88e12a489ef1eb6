/*
 * Implements the post temperature input by macro, handing it TDeviceInputMBPostTemp_Rules, whose
 * GetDisplayName supplies a fixed caption.
 */
#include "model/inputs/uDeviceInputMBPostTemp.h"

#include "model/inputs/uDeviceInputMBPostTemp_Rules.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputMBPostTemp, TDeviceInputMBPostTemp_Rules, "DeviceInputMBPostTemp", "DeviceInputID",
                        21, TDeviceInputMBPostTemp_FIELDS)

} // namespace model
