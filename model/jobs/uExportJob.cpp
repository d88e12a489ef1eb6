/*
 * Implements the export job record, which has no rule overrides.
 */
#include "model/jobs/uExportJob.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TExportJob, TExportJob_RulesBase, "ExportJob", "ExportJobID", 21, TExportJob_FIELDS)

} // namespace model
