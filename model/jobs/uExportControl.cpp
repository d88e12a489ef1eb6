#include "model/jobs/uExportControl.h"

KRO_ITEM_IMPLEMENTATION(TExportControl, TExportControl_RulesBase, "ExportControl", "ExportControlID", 21,
                        TExportControl_FIELDS)
