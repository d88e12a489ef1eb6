#include "model/inputs/uDeviceInputOhmicBaseline.h"

KRO_ITEM_IMPLEMENTATION(TDeviceInputOhmicBaseline, TDeviceInputOhmicBaseline_RulesBase, "DeviceInputOhmicBaseline",
                        "DeviceInputID", 21, TDeviceInputOhmicBaseline_FIELDS)
