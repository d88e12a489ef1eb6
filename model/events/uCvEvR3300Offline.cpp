#include "model/events/uCvEvR3300Offline.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TCvEvR3300Offline, TCvEvR3300Offline_RulesBase, "CvEvR3300Offline", "EventID", 21,
                        TCvEvR3300Offline_FIELDS)

} // namespace model
