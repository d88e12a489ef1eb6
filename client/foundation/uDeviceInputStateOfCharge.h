#pragma once

#include "model/inputs/uDeviceInput.h"

// The state of charge of a battery, measured by the controller: a device input
// of the client's own with the fields and key of every device input.

#define TDeviceInputStateOfCharge_FIELDS(F)

using namespace model;

class TDeviceInputStateOfCharge : public TDeviceInput {
    KRO_ITEM(TDeviceInputStateOfCharge, TDeviceInput, TDeviceInputStateOfCharge_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputStateOfCharge, TDeviceInputStateOfCharge_FIELDS)

class TDeviceInputStateOfCharges : public TItems {
    KRO_ITEMS(TDeviceInputStateOfCharges, TDeviceInputStateOfCharge)
};
