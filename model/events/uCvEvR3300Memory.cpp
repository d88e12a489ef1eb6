#include "model/events/uCvEvR3300Memory.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TCvEvR3300Memory, TCvEvR3300Memory_RulesBase, "CvEvR3300Memory", "EventID", 21,
                        TCvEvR3300Memory_FIELDS)

} // namespace model
