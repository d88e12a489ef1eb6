#include "model/events/uCvEvCurrent.h"

KRO_ITEM_IMPLEMENTATION(TCvEvCurrent, TCvEvCurrent_RulesBase, "EvCurrent", "EventID", 21, TCvEvCurrent_FIELDS)
