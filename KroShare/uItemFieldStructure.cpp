#include "KroShare/uItemFieldStructure.h"

KRO_ITEM_IMPLEMENTATION(TItemFieldStructure, TItemFieldStructure_RulesBase, "ItemFieldStructure",
                        "ItemFieldStructureID", 0, TItemFieldStructure_FIELDS)
