#include "model/events/uCvEvChain.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TCvEvChain, TCvEvChain_RulesBase, "CvEvChain", "EventID", 21, TCvEvChain_FIELDS)

} // namespace model
