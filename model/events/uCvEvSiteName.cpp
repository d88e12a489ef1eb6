#include "model/events/uCvEvSiteName.h"

KRO_ITEM_IMPLEMENTATION(TCvEvSiteName, TCvEvSiteName_RulesBase, "CvEvSiteName", "EventID", 21, TCvEvSiteName_FIELDS)
