#include "KroShare/uIntegerItem.h"

KRO_ITEM_IMPLEMENTATION(TIntegerItem, TIntegerItem_RulesBase, "IntegerItem", "IntegerItemID", 1, TIntegerItem_FIELDS)
