#include "model/events/uCvEvMBVariationPostTemp.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TCvEvMBVariationPostTemp, TCvEvMBVariationPostTemp_RulesBase, "CvEvMBVariationPostTemp",
                        "EventID", 21, TCvEvMBVariationPostTemp_FIELDS)

} // namespace model
