#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// A free text attached to an event (TCvEvent::NoteID).

#define TCvNote_FIELDS(F)  \
    F(Integer, NoteID)     \
    F(String<255>, Description)

namespace model {

class TCvNote : public TItem {
    KRO_ITEM(TCvNote, TItem, TCvNote_FIELDS)
};
KRO_ITEM_RULES(TCvNote, TCvNote_FIELDS)

class TCvNotes : public TItems {
    KRO_ITEMS(TCvNotes, TCvNote)
};

} // namespace model
