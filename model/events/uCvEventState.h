#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// One step in an event's history: the state code the event entered
// ("A  ", "H  ", "ACK", ... see EventStateCodes), when, and the user who
// caused it (0 for the system). Codes are stored as given, cut to three
// characters, so writers pass the padded form.

#define TCvEventState_FIELDS(F)  \
    F(Integer, EventStateID)     \
    F(String<3>, Mode)           \
    F(DateTime, StateTime)       \
    F(Integer, UserID)

namespace model {

class TCvEventState : public TItem {
    KRO_ITEM(TCvEventState, TItem, TCvEventState_FIELDS)
};
KRO_ITEM_RULES(TCvEventState, TCvEventState_FIELDS)

// An event's states, oldest first: states are only ever appended.
class TCvEventStates : public TItems {
    KRO_ITEMS(TCvEventStates, TCvEventState)

    // The latest state; nullptr for an empty history.
    TCvEventState *GetLast() const;
};

} // namespace model
