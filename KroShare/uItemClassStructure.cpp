#include "KroShare/uItemClassStructure.h"

KRO_ITEM_IMPLEMENTATION(TItemClassStructure, TItemClassStructure_RulesBase, "ItemClassStructure",
                        "ItemClassStructureID", 0, TItemClassStructure_FIELDS)
