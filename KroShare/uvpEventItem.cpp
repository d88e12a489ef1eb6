#include "KroShare/uvpEventItem.h"

namespace kroshare {

KRO_ITEM_IMPLEMENTATION(TvpEventItem, TvpEventItem_RulesBase, "vpEventItem", "vpEventItemID", 21, TvpEventItem_FIELDS)

} // namespace kroshare
