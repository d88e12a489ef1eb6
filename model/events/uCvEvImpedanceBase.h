#pragma once

#include "model/events/uCvEvent.h"
#include "model/uModelNamespace.h"

// A monoblock ohmic baseline alarm (event type 15).

#define TCvEvImpedanceBase_FIELDS(F) \
    F(String<20>, Reading)           \
    F(Integer, R3300Index)           \
    F(Integer, ChainIndex)           \
    F(Integer, MBIndex)              \
    F(Single, MinLimit)              \
    F(Single, MaxLimit)

namespace model {

class TCvEvImpedanceBase : public TCvEvent {
    KRO_ITEM(TCvEvImpedanceBase, TCvEvent, TCvEvImpedanceBase_FIELDS)
};
KRO_ITEM_RULES(TCvEvImpedanceBase, TCvEvImpedanceBase_FIELDS)

class TCvEvImpedanceBases : public TItems {
    KRO_ITEMS(TCvEvImpedanceBases, TCvEvImpedanceBase)
};

} // namespace model
