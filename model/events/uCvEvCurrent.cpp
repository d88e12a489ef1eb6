#include "model/events/uCvEvCurrent.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TCvEvCurrent, TCvEvCurrent_RulesBase, "EvCurrent", "EventID", 21, TCvEvCurrent_FIELDS)

} // namespace model
