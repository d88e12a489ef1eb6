#pragma once

#include "model/events/uCvEvent.h"
#include "model/uModelNamespace.h"

// A monoblock's ambient temperature alarm. Nothing raises it any more; the
// class stays for the events already stored.

#define TCvEvMBAmbientT_FIELDS(F) \
    F(String<20>, Reading)        \
    F(Integer, R3300Index)        \
    F(Integer, ChainIndex)        \
    F(Integer, MBIndex)           \
    F(Single, MinLimit)           \
    F(Single, MaxLimit)

namespace model {

class TCvEvMBAmbientT : public TCvEvent {
    KRO_ITEM(TCvEvMBAmbientT, TCvEvent, TCvEvMBAmbientT_FIELDS)
};
KRO_ITEM_RULES(TCvEvMBAmbientT, TCvEvMBAmbientT_FIELDS)

class TCvEvMBAmbientTs : public TItems {
    KRO_ITEMS(TCvEvMBAmbientTs, TCvEvMBAmbientT)
};

} // namespace model
