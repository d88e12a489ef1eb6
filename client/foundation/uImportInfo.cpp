#include "client/foundation/uImportInfo.h"

KRO_ITEM_IMPLEMENTATION(TImportInfo, TImportInfo_RulesBase, "ImportInfo", "ImportInfoID", 1, TImportInfo_FIELDS)
