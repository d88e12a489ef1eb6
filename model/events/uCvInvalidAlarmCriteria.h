#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// A criterion for alarms to be treated as invalid: an event type with
// patterns for the controller, string and monoblocks. The server's database
// script writes the rows (patterns such as -1 and 0); the alarm manager does
// not read them.

#define TCvInvalidAlarmCriteria_FIELDS(F) \
    F(Integer, CvInvalidAlarmCriteriaID)  \
    F(Integer, EventTypeID)               \
    F(Integer, R3300)                     \
    F(Integer, StringNumber)              \
    F(Integer, MBNumber1)                 \
    F(Integer, MBNumber2)

namespace model {

class TCvInvalidAlarmCriteria : public TItem {
    KRO_ITEM(TCvInvalidAlarmCriteria, TItem, TCvInvalidAlarmCriteria_FIELDS)
};
KRO_ITEM_RULES(TCvInvalidAlarmCriteria, TCvInvalidAlarmCriteria_FIELDS)

class TCvInvalidAlarmCriterias : public TItems {
    KRO_ITEMS(TCvInvalidAlarmCriterias, TCvInvalidAlarmCriteria)
};

} // namespace model
