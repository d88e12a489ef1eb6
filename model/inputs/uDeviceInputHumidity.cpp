/*
 * Implements the humidity kind on its rules base, without a custom caption.
 */
#include "model/inputs/uDeviceInputHumidity.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputHumidity, TDeviceInputHumidity_RulesBase, "DeviceInputHumidity", "DeviceInputID",
                        21, TDeviceInputHumidity_FIELDS)

} // namespace model
