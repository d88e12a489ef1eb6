#include "model/events/uCvEvMBVariationPostTemp.h"

KRO_ITEM_IMPLEMENTATION(TCvEvMBVariationPostTemp, TCvEvMBVariationPostTemp_RulesBase, "CvEvMBVariationPostTemp",
                        "EventID", 21, TCvEvMBVariationPostTemp_FIELDS)
