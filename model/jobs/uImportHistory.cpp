#include "model/jobs/uImportHistory.h"

KRO_ITEM_IMPLEMENTATION(TImportHistory, TImportHistory_RulesBase, "ImportHistory", "ImportHistoryID", 21,
                        TImportHistory_FIELDS)
