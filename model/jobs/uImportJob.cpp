#include "model/jobs/uImportJob.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TImportJob, TImportJob_RulesBase, "ImportJob", "ImportJobID", 21, TImportJob_FIELDS)

} // namespace model
