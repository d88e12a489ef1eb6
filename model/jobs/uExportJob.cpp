#include "model/jobs/uExportJob.h"

KRO_ITEM_IMPLEMENTATION(TExportJob, TExportJob_RulesBase, "ExportJob", "ExportJobID", 21, TExportJob_FIELDS)
