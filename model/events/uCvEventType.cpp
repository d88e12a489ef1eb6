#include "model/events/uCvEventType.h"

KRO_ITEM_IMPLEMENTATION(TCvEventType, TCvEventType_RulesBase, "CvEventType", "CvEventTypeID", 21,
                        TCvEventType_FIELDS)
