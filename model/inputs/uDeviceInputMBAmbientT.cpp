#include "model/inputs/uDeviceInputMBAmbientT.h"

KRO_ITEM_IMPLEMENTATION(TDeviceInputMBAmbientT, TDeviceInputMBAmbientT_RulesBase, "DeviceInputMBAmbientT",
                        "DeviceInputID", 21, TDeviceInputMBAmbientT_FIELDS)
