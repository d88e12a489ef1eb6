#pragma once

#include "model/events/uCvEvent.h"
#include "model/uModelNamespace.h"

// A string voltage alarm (event type 6). Its tag name lacks the "Cv" of the
// other kinds, and its limits come high first.

#define TCvEvChainVoltage_FIELDS(F) \
    F(Single, MaxLimit)             \
    F(Single, MinLimit)             \
    F(String<1>, Mode)              \
    F(String<1>, Reading)           \
    F(Integer, ChainIndex)

namespace model {

class TCvEvChainVoltage : public TCvEvent {
    KRO_ITEM(TCvEvChainVoltage, TCvEvent, TCvEvChainVoltage_FIELDS)
};
KRO_ITEM_RULES(TCvEvChainVoltage, TCvEvChainVoltage_FIELDS)

class TCvEvChainVoltages : public TItems {
    KRO_ITEMS(TCvEvChainVoltages, TCvEvChainVoltage)
};

} // namespace model
