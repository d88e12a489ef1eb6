#include "model/events/uCvEvMissingR3k.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TCvEvMissingR3k, TCvEvMissingR3k_RulesBase, "CvEvMissingR3k", "EventID", 21,
                        TCvEvMissingR3k_FIELDS)

} // namespace model
