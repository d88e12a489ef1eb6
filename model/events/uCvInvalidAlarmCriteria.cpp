#include "model/events/uCvInvalidAlarmCriteria.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TCvInvalidAlarmCriteria, TCvInvalidAlarmCriteria_RulesBase, "CvInvalidAlarmCriteria",
                        "CvInvalidAlarmCriteriaID", 21, TCvInvalidAlarmCriteria_FIELDS)

} // namespace model
