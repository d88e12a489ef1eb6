#include "model/jobs/uExportRequest.h"

KRO_ITEM_IMPLEMENTATION(TExportRequest, TExportRequest_RulesBase, "ExportRequest", "ExportRequestID", 21,
                        TExportRequest_FIELDS)
