#pragma once

#include "model/events/uCvEvent.h"
#include "model/uModelNamespace.h"

// A string current alarm (event type 3). Its tag name lacks the "Cv" of
// the other kinds.

#define TCvEvCurrent_FIELDS(F) \
    F(String<1>, Mode)         \
    F(Integer, ChainIndex)     \
    F(Integer, R3300Index)     \
    F(Integer, ChanIndex)      \
    F(Single, MinLimit)        \
    F(Single, MaxLimit)        \
    F(String<20>, Reading)

namespace model {

class TCvEvCurrent : public TCvEvent {
    KRO_ITEM(TCvEvCurrent, TCvEvent, TCvEvCurrent_FIELDS)
};
KRO_ITEM_RULES(TCvEvCurrent, TCvEvCurrent_FIELDS)

class TCvEvCurrents : public TItems {
    KRO_ITEMS(TCvEvCurrents, TCvEvCurrent)
};

} // namespace model
