#pragma once

#include "model/events/uCvEvent.h"
#include "model/uModelNamespace.h"

// A monoblock voltage alarm (event type 1).

#define TCvEvMBVoltage_FIELDS(F) \
    F(String<1>, Mode)           \
    F(Integer, ChainIndex)       \
    F(Integer, R3300Index)       \
    F(Integer, ChanIndex)        \
    F(Integer, MBIndex)          \
    F(Single, MinLimit)          \
    F(Single, MaxLimit)          \
    F(String<20>, Reading)

namespace model {

class TCvEvMBVoltage : public TCvEvent {
    KRO_ITEM(TCvEvMBVoltage, TCvEvent, TCvEvMBVoltage_FIELDS)
};
KRO_ITEM_RULES(TCvEvMBVoltage, TCvEvMBVoltage_FIELDS)

class TCvEvMBVoltages : public TItems {
    KRO_ITEMS(TCvEvMBVoltages, TCvEvMBVoltage)
};

} // namespace model
