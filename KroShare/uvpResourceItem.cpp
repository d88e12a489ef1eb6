#include "KroShare/uvpResourceItem.h"

KRO_ITEM_IMPLEMENTATION(TvpResourceItem, TvpResourceItem_RulesBase, "vpResourceItem", "vpResourceItemID", 21,
                        TvpResourceItem_FIELDS)
