#pragma once

#include "model/events/uCvEvent.h"
#include "model/uModelNamespace.h"

// The monoblocks of a string vary more than Limit (event type 8);
// MinMBIndex and MaxMBIndex are the monoblocks with the lowest and the
// highest reading.

#define TCvEvMBVariation_FIELDS(F) \
    F(String<1>, Reading)          \
    F(Integer, ChainIndex)         \
    F(Integer, MinMBIndex)         \
    F(Integer, MaxMBIndex)         \
    F(Single, Limit)

namespace model {

class TCvEvMBVariation : public TCvEvent {
    KRO_ITEM(TCvEvMBVariation, TCvEvent, TCvEvMBVariation_FIELDS)
};
KRO_ITEM_RULES(TCvEvMBVariation, TCvEvMBVariation_FIELDS)

class TCvEvMBVariations : public TItems {
    KRO_ITEMS(TCvEvMBVariations, TCvEvMBVariation)
};

} // namespace model
