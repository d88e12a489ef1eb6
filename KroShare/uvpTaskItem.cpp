#include "KroShare/uvpTaskItem.h"

namespace kroshare {

KRO_ITEM_IMPLEMENTATION(TvpTaskItem, TvpTaskItem_RulesBase, "vpTaskItem", "vpTaskItemID", 1, TvpTaskItem_FIELDS)

} // namespace kroshare
