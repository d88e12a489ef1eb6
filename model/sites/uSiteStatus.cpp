/*
 * Registers the string status record under SiteStatusID, with base rules.
 */
#include "model/sites/uSiteStatus.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TSiteStatus, TSiteStatus_RulesBase, "SiteStatus", "SiteStatusID", 1, TSiteStatus_FIELDS)

} // namespace model
