#include "model/events/uCvEventType.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TCvEventType, TCvEventType_RulesBase, "CvEventType", "CvEventTypeID", 21,
                        TCvEventType_FIELDS)

} // namespace model
