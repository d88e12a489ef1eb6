#include "client/foundation/uExportInfo.h"

KRO_ITEM_IMPLEMENTATION(TExportInfo, TExportInfo_RulesBase, "ExportInfo", "ExportInfoID", 1, TExportInfo_FIELDS)
