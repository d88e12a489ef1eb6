#include "model/events/uCvEvImpedanceMedian.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TCvEvImpedanceMedian, TCvEvImpedanceMedian_RulesBase, "CvEvImpedanceMedian", "EventID", 21,
                        TCvEvImpedanceMedian_FIELDS)

} // namespace model
