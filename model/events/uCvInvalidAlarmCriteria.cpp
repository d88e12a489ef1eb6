#include "model/events/uCvInvalidAlarmCriteria.h"

KRO_ITEM_IMPLEMENTATION(TCvInvalidAlarmCriteria, TCvInvalidAlarmCriteria_RulesBase, "CvInvalidAlarmCriteria",
                        "CvInvalidAlarmCriteriaID", 21, TCvInvalidAlarmCriteria_FIELDS)
