#include "KroShare/uvpTaskItem.h"

KRO_ITEM_IMPLEMENTATION(TvpTaskItem, TvpTaskItem_RulesBase, "vpTaskItem", "vpTaskItemID", 1, TvpTaskItem_FIELDS)
