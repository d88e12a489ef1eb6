/*
 * Registers the site description record under SiteInfoID, with base rules.
 */
#include "model/sites/uSiteInfo.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TSiteInfo, TSiteInfo_RulesBase, "SiteInfo", "SiteInfoID", 21, TSiteInfo_FIELDS)

} // namespace model
