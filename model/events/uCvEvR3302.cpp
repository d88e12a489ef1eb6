#include "model/events/uCvEvR3302.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TCvEvR3302, TCvEvR3302_RulesBase, "CvEvR3302", "EventID", 21, TCvEvR3302_FIELDS)

} // namespace model
