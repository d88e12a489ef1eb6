#include "model/sites/uMonitorSearchResult.h"

KRO_ITEM_IMPLEMENTATION(TMonitorSearchResult, TMonitorSearchResult_RulesBase, "MonitorSearchResult",
                        "MonitorSearchResultID", 1, TMonitorSearchResult_FIELDS)
