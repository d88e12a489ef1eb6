#pragma once

#include "model/events/uCvEvent.h"
#include "model/uModelNamespace.h"

// The monoblock temperatures of a string vary more than Limit (event type
// 18); MinMBIndex and MaxMBIndex are the coolest and the warmest monoblock.

#define TCvEvMBVariationPostTemp_FIELDS(F) \
    F(String<1>, Reading)                  \
    F(Integer, ChainIndex)                 \
    F(Integer, MinMBIndex)                 \
    F(Integer, MaxMBIndex)                 \
    F(Single, Limit)

namespace model {

class TCvEvMBVariationPostTemp : public TCvEvent {
    KRO_ITEM(TCvEvMBVariationPostTemp, TCvEvent, TCvEvMBVariationPostTemp_FIELDS)
};
KRO_ITEM_RULES(TCvEvMBVariationPostTemp, TCvEvMBVariationPostTemp_FIELDS)

class TCvEvMBVariationPostTemps : public TItems {
    KRO_ITEMS(TCvEvMBVariationPostTemps, TCvEvMBVariationPostTemp)
};

} // namespace model
