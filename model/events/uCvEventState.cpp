#include "model/events/uCvEventState.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TCvEventState, TCvEventState_RulesBase, "EventState", "EventStateID", 21,
                        TCvEventState_FIELDS)

TCvEventState *TCvEventStates::GetLast() const
{
    return IsEmpty() ? nullptr : GetItem(Count() - 1);
}

} // namespace model
