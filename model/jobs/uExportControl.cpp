/*
 * Implements the export control message from its field list, without rule overrides.
 */
#include "model/jobs/uExportControl.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TExportControl, TExportControl_RulesBase, "ExportControl", "ExportControlID", 21,
                        TExportControl_FIELDS)

} // namespace model
