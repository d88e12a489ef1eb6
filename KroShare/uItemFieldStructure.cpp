#include "KroShare/uItemFieldStructure.h"

namespace kroshare {

KRO_ITEM_IMPLEMENTATION(TItemFieldStructure, TItemFieldStructure_RulesBase, "ItemFieldStructure",
                        "ItemFieldStructureID", 0, TItemFieldStructure_FIELDS)

} // namespace kroshare
