/*
 * Implements the event record that an export request holds in its ExportRequestDetails list.
 */
#include "model/jobs/uExportRequestDetail.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TExportRequestDetail, TExportRequestDetail_RulesBase, "ExportRequestDetail",
                        "ExportRequestDetailID", 21, TExportRequestDetail_FIELDS)

} // namespace model
