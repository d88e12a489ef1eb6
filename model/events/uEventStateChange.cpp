#include "model/events/uEventStateChange.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TEventStateChange, TEventStateChange_RulesBase, "EventStateChange", "EventStateChangeID", 1,
                        TEventStateChange_FIELDS)

} // namespace model
