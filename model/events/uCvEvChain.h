#pragma once

#include "model/events/uCvEvent.h"
#include "model/uModelNamespace.h"

// A string changed its state (event type 7). Mode is the state entered:
// "C" charge, "D" discharge, "F" float, "L" idle, "I" invalid.

#define TCvEvChain_FIELDS(F) \
    F(String<20>, Mode)

namespace model {

class TCvEvChain : public TCvEvent {
    KRO_ITEM(TCvEvChain, TCvEvent, TCvEvChain_FIELDS)
};
KRO_ITEM_RULES(TCvEvChain, TCvEvChain_FIELDS)

class TCvEvChains : public TItems {
    KRO_ITEMS(TCvEvChains, TCvEvChain)
};

} // namespace model
