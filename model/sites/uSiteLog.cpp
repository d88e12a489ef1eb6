/*
 * Registers the log book entry under SiteLogID, with base rules.
 */
#include "model/sites/uSiteLog.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TSiteLog, TSiteLog_RulesBase, "SiteLog", "SiteLogID", 21, TSiteLog_FIELDS)

} // namespace model
