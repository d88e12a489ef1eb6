#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The state of a lithium string's moulded-case circuit breaker.

#define TDeviceInputLithiumMCCB_FIELDS(F)

namespace model {

class TDeviceInputLithiumMCCB : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumMCCB, TDeviceInput, TDeviceInputLithiumMCCB_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumMCCB, TDeviceInputLithiumMCCB_FIELDS)

class TDeviceInputLithiumMCCBs : public TItems {
    KRO_ITEMS(TDeviceInputLithiumMCCBs, TDeviceInputLithiumMCCB)
};

} // namespace model
