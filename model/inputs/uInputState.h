#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// The current state of one digital input; the key is the input's number,
// counted from 1. MonitorIndex is the R3300 sensor module that carries the
// input (four inputs per module), 0 for an R3302.

#define TInputState_FIELDS(F)   \
    F(Integer, InputStateID)    \
    F(Boolean, AlarmState)      \
    F(Boolean, InputState)      \
    F(Integer, MonitorIndex)

namespace model {

class TInputState : public TItem {
    KRO_ITEM(TInputState, TItem, TInputState_FIELDS)
};
KRO_ITEM_RULES(TInputState, TInputState_FIELDS)

class TInputStates : public TItems {
    KRO_ITEMS(TInputStates, TInputState)
};

} // namespace model
