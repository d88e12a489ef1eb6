#pragma once

#include "model/events/uCvEvent.h"
#include "model/uModelNamespace.h"

// A monoblock idle voltage alarm (event type 19), with a lower limit only.

#define TCvEvMBIdleVoltage_FIELDS(F) \
    F(String<1>, Mode)               \
    F(Integer, ChainIndex)           \
    F(Integer, R3300Index)           \
    F(Integer, ChanIndex)            \
    F(Integer, MBIndex)              \
    F(Single, MinLimit)              \
    F(String<1>, Reading)

namespace model {

class TCvEvMBIdleVoltage : public TCvEvent {
    KRO_ITEM(TCvEvMBIdleVoltage, TCvEvent, TCvEvMBIdleVoltage_FIELDS)
};
KRO_ITEM_RULES(TCvEvMBIdleVoltage, TCvEvMBIdleVoltage_FIELDS)

class TCvEvMBIdleVoltages : public TItems {
    KRO_ITEMS(TCvEvMBIdleVoltages, TCvEvMBIdleVoltage)
};

} // namespace model
