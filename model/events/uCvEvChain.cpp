#include "model/events/uCvEvChain.h"

KRO_ITEM_IMPLEMENTATION(TCvEvChain, TCvEvChain_RulesBase, "CvEvChain", "EventID", 21, TCvEvChain_FIELDS)
