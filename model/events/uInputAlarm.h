#pragma once

#include "model/events/uCvEvent.h"
#include "model/uModelNamespace.h"

// A digital input of an R3300 changed (event type 14). Description is
// "Input n", or "Slave s Input n" on a slave unit; State "O" open or "C"
// closed; AlarmIndex the controller's alarm index of the input (33 to 96).

#define TInputAlarm_FIELDS(F)  \
    F(Integer, R3300Index)     \
    F(Integer, InputIndex)     \
    F(String<30>, Description) \
    F(String<1>, State)        \
    F(Integer, AlarmIndex)

namespace model {

class TInputAlarm : public TCvEvent {
    KRO_ITEM(TInputAlarm, TCvEvent, TInputAlarm_FIELDS)
};
KRO_ITEM_RULES(TInputAlarm, TInputAlarm_FIELDS)

class TInputAlarms : public TItems {
    KRO_ITEMS(TInputAlarms, TInputAlarm)
};

} // namespace model
