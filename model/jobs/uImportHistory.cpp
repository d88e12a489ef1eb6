#include "model/jobs/uImportHistory.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TImportHistory, TImportHistory_RulesBase, "ImportHistory", "ImportHistoryID", 21,
                        TImportHistory_FIELDS)

} // namespace model
