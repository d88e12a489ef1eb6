#include "KroShare/uvpEventItem.h"

KRO_ITEM_IMPLEMENTATION(TvpEventItem, TvpEventItem_RulesBase, "vpEventItem", "vpEventItemID", 21, TvpEventItem_FIELDS)
