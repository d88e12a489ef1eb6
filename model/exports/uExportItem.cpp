/*
 * Implements the export container's record class from its header's field list.
 */
#include "model/exports/uExportItem.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TExportItem, TExportItem_RulesBase, "ExportItem", "ExportItemID", 17, TExportItem_FIELDS)

} // namespace model
