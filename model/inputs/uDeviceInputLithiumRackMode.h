#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The mode of a lithium rack (string).

#define TDeviceInputLithiumRackMode_FIELDS(F)

namespace model {

class TDeviceInputLithiumRackMode : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumRackMode, TDeviceInput, TDeviceInputLithiumRackMode_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumRackMode, TDeviceInputLithiumRackMode_FIELDS)

class TDeviceInputLithiumRackModes : public TItems {
    KRO_ITEMS(TDeviceInputLithiumRackModes, TDeviceInputLithiumRackMode)
};

} // namespace model
