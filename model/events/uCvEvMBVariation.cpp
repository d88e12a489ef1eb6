#include "model/events/uCvEvMBVariation.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TCvEvMBVariation, TCvEvMBVariation_RulesBase, "CvEvMBVariation", "EventID", 21,
                        TCvEvMBVariation_FIELDS)

} // namespace model
