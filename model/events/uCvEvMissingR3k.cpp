#include "model/events/uCvEvMissingR3k.h"

KRO_ITEM_IMPLEMENTATION(TCvEvMissingR3k, TCvEvMissingR3k_RulesBase, "CvEvMissingR3k", "EventID", 21,
                        TCvEvMissingR3k_FIELDS)
