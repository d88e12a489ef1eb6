#include "model/events/uCvEvMBVariation.h"

KRO_ITEM_IMPLEMENTATION(TCvEvMBVariation, TCvEvMBVariation_RulesBase, "CvEvMBVariation", "EventID", 21,
                        TCvEvMBVariation_FIELDS)
