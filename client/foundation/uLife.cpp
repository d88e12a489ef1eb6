/*
 * Implements the life record from the field list in its header.
 */
#include "client/foundation/uLife.h"

KRO_ITEM_IMPLEMENTATION(TLife, TLife_RulesBase, "Life", "LifeID", 0, TLife_FIELDS)
