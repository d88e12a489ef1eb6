#include "model/events/uCvEvMBPostTemp.h"

KRO_ITEM_IMPLEMENTATION(TCvEvMBPostTemp, TCvEvMBPostTemp_RulesBase, "CvEvMBPostTemp", "EventID", 21,
                        TCvEvMBPostTemp_FIELDS)
