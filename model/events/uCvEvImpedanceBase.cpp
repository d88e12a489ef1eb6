#include "model/events/uCvEvImpedanceBase.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TCvEvImpedanceBase, TCvEvImpedanceBase_RulesBase, "CvEvImpedanceBase", "EventID", 21,
                        TCvEvImpedanceBase_FIELDS)

} // namespace model
