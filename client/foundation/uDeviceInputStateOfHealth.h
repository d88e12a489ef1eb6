#pragma once

#include "model/inputs/uDeviceInput.h"

// The state of health of a battery, measured by the controller: a device input
// of the client's own with the fields and key of every device input.

#define TDeviceInputStateOfHealth_FIELDS(F)

using namespace model;

class TDeviceInputStateOfHealth : public TDeviceInput {
    KRO_ITEM(TDeviceInputStateOfHealth, TDeviceInput, TDeviceInputStateOfHealth_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputStateOfHealth, TDeviceInputStateOfHealth_FIELDS)

class TDeviceInputStateOfHealths : public TItems {
    KRO_ITEMS(TDeviceInputStateOfHealths, TDeviceInputStateOfHealth)
};
