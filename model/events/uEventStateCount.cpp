#include "model/events/uEventStateCount.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TEventStateCount, TEventStateCount_RulesBase, "EventStateCount", "EventStateCountID", 1,
                        TEventStateCount_FIELDS)

} // namespace model
