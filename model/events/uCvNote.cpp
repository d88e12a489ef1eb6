#include "model/events/uCvNote.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TCvNote, TCvNote_RulesBase, "Note", "NoteID", 21, TCvNote_FIELDS)

} // namespace model
