#include "model/exports/uExportItem.h"

KRO_ITEM_IMPLEMENTATION(TExportItem, TExportItem_RulesBase, "ExportItem", "ExportItemID", 17, TExportItem_FIELDS)
