#pragma once

#include "model/inputs/uDeviceInput.h"

// The mode of a lithium rack (string).

#define TDeviceInputLithiumRackMode_FIELDS(F)

class TDeviceInputLithiumRackMode : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumRackMode, TDeviceInput, TDeviceInputLithiumRackMode_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumRackMode, TDeviceInputLithiumRackMode_FIELDS)

class TDeviceInputLithiumRackModes : public TItems {
    KRO_ITEMS(TDeviceInputLithiumRackModes, TDeviceInputLithiumRackMode)
};
