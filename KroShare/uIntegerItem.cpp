#include "KroShare/uIntegerItem.h"

namespace kroshare {

KRO_ITEM_IMPLEMENTATION(TIntegerItem, TIntegerItem_RulesBase, "IntegerItem", "IntegerItemID", 1, TIntegerItem_FIELDS)

} // namespace kroshare
