/*
 * Registers the communication statistics record, keyed by SiteCommStatsID, with base rules.
 */
#include "model/sites/uSiteCommStats.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TSiteCommStats, TSiteCommStats_RulesBase, "SiteCommStats", "SiteCommStatsID", 21,
                        TSiteCommStats_FIELDS)

} // namespace model
