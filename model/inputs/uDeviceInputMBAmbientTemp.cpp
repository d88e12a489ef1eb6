/*
 * Implements by macro a class separate from TDeviceInputMBAmbientT, under its own name
 * "DeviceInputMBAmbientTemp".
 */
#include "model/inputs/uDeviceInputMBAmbientTemp.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputMBAmbientTemp, TDeviceInputMBAmbientTemp_RulesBase, "DeviceInputMBAmbientTemp",
                        "DeviceInputID", 21, TDeviceInputMBAmbientTemp_FIELDS)

} // namespace model
