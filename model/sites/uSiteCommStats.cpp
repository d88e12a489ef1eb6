#include "model/sites/uSiteCommStats.h"

KRO_ITEM_IMPLEMENTATION(TSiteCommStats, TSiteCommStats_RulesBase, "SiteCommStats", "SiteCommStatsID", 21,
                        TSiteCommStats_FIELDS)
