#pragma once

#include "model/events/uCvEvent.h"
#include "model/uModelNamespace.h"

// An ambient temperature alarm (event type 2).

#define TCvEvTemperature_FIELDS(F) \
    F(String<1>, Reading)          \
    F(Integer, ChainIndex)         \
    F(Integer, R3300Index)         \
    F(Integer, ChanIndex)          \
    F(Single, MinLimit)            \
    F(Single, MaxLimit)

namespace model {

class TCvEvTemperature : public TCvEvent {
    KRO_ITEM(TCvEvTemperature, TCvEvent, TCvEvTemperature_FIELDS)
};
KRO_ITEM_RULES(TCvEvTemperature, TCvEvTemperature_FIELDS)

class TCvEvTemperatures : public TItems {
    KRO_ITEMS(TCvEvTemperatures, TCvEvTemperature)
};

} // namespace model
