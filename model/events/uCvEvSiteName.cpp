#include "model/events/uCvEvSiteName.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TCvEvSiteName, TCvEvSiteName_RulesBase, "CvEvSiteName", "EventID", 21, TCvEvSiteName_FIELDS)

} // namespace model
