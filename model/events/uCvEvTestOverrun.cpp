#include "model/events/uCvEvTestOverrun.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TCvEvTestOverrun, TCvEvTestOverrun_RulesBase, "CvEvTestOverrun", "EventID", 21,
                        TCvEvTestOverrun_FIELDS)

} // namespace model
