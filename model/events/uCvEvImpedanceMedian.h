#pragma once

#include "model/events/uCvEvent.h"
#include "model/uModelNamespace.h"

// A monoblock ohmic variation alarm (event type 16); MinMBIndex and
// MaxMBIndex are the monoblocks with the lowest and the highest reading.

#define TCvEvImpedanceMedian_FIELDS(F) \
    F(String<20>, Reading)             \
    F(Integer, R3300Index)             \
    F(Integer, ChainIndex)             \
    F(Integer, MinMBIndex)             \
    F(Single, MinLimit)                \
    F(Single, MaxLimit)                \
    F(Integer, MaxMBIndex)

namespace model {

class TCvEvImpedanceMedian : public TCvEvent {
    KRO_ITEM(TCvEvImpedanceMedian, TCvEvent, TCvEvImpedanceMedian_FIELDS)
};
KRO_ITEM_RULES(TCvEvImpedanceMedian, TCvEvImpedanceMedian_FIELDS)

class TCvEvImpedanceMedians : public TItems {
    KRO_ITEMS(TCvEvImpedanceMedians, TCvEvImpedanceMedian)
};

} // namespace model
