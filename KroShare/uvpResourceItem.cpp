#include "KroShare/uvpResourceItem.h"

namespace kroshare {

KRO_ITEM_IMPLEMENTATION(TvpResourceItem, TvpResourceItem_RulesBase, "vpResourceItem", "vpResourceItemID", 21,
                        TvpResourceItem_FIELDS)

} // namespace kroshare
