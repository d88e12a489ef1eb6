#pragma once

#include "model/events/uCvEvent.h"
#include "model/uModelNamespace.h"

// A monoblock temperature alarm (event type 17).

#define TCvEvMBPostTemp_FIELDS(F) \
    F(String<1>, Mode)            \
    F(Integer, ChainIndex)        \
    F(Integer, R3300Index)        \
    F(Integer, ChanIndex)         \
    F(Integer, MBIndex)           \
    F(Single, MinLimit)           \
    F(Single, MaxLimit)           \
    F(String<1>, Reading)

namespace model {

class TCvEvMBPostTemp : public TCvEvent {
    KRO_ITEM(TCvEvMBPostTemp, TCvEvent, TCvEvMBPostTemp_FIELDS)
};
KRO_ITEM_RULES(TCvEvMBPostTemp, TCvEvMBPostTemp_FIELDS)

class TCvEvMBPostTemps : public TItems {
    KRO_ITEMS(TCvEvMBPostTemps, TCvEvMBPostTemp)
};

} // namespace model
