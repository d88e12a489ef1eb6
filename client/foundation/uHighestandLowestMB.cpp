#include "client/foundation/uHighestandLowestMB.h"

KRO_ITEM_IMPLEMENTATION(THighestandLowestMB, THighestandLowestMB_RulesBase, "HighestandLowestMB",
                        "HighestandLowestMBID", 1, THighestandLowestMB_FIELDS)
