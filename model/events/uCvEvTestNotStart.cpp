#include "model/events/uCvEvTestNotStart.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TCvEvTestNotStart, TCvEvTestNotStart_RulesBase, "CvEvTestNotStart", "EventID", 21,
                        TCvEvTestNotStart_FIELDS)

} // namespace model
