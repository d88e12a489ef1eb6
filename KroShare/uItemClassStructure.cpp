#include "KroShare/uItemClassStructure.h"

namespace kroshare {

KRO_ITEM_IMPLEMENTATION(TItemClassStructure, TItemClassStructure_RulesBase, "ItemClassStructure",
                        "ItemClassStructureID", 0, TItemClassStructure_FIELDS)

} // namespace kroshare
