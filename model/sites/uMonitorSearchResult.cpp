/*
 * Registers the network search result, keyed by MonitorSearchResultID, without rules of its own.
 */
#include "model/sites/uMonitorSearchResult.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TMonitorSearchResult, TMonitorSearchResult_RulesBase, "MonitorSearchResult",
                        "MonitorSearchResultID", 1, TMonitorSearchResult_FIELDS)

} // namespace model
