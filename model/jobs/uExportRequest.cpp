/*
 * Implements the export request, its owned detail list included, without rule overrides.
 */
#include "model/jobs/uExportRequest.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TExportRequest, TExportRequest_RulesBase, "ExportRequest", "ExportRequestID", 21,
                        TExportRequest_FIELDS)

} // namespace model
