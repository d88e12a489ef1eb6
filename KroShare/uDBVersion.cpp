#include "KroShare/uDBVersion.h"

KRO_ITEM_IMPLEMENTATION(TDBVersion, TDBVersion_RulesBase, "DBVersion", "DBVersionID", 21, TDBVersion_FIELDS)
