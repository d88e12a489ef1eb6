#include "model/events/uCvEvMBPostTemp.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TCvEvMBPostTemp, TCvEvMBPostTemp_RulesBase, "CvEvMBPostTemp", "EventID", 21,
                        TCvEvMBPostTemp_FIELDS)

} // namespace model
