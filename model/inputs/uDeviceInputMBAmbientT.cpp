/*
 * Implements the item class by macro with its rules base, overriding no rule.
 */
#include "model/inputs/uDeviceInputMBAmbientT.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputMBAmbientT, TDeviceInputMBAmbientT_RulesBase, "DeviceInputMBAmbientT",
                        "DeviceInputID", 21, TDeviceInputMBAmbientT_FIELDS)

} // namespace model
