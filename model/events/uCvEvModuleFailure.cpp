#include "model/events/uCvEvModuleFailure.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TCvEvModuleFailure, TCvEvModuleFailure_RulesBase, "CvEvModuleFailure", "EventID", 21,
                        TCvEvModuleFailure_FIELDS)

} // namespace model
