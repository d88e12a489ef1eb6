#pragma once

#include "model/events/uCvEvent.h"
#include "model/uModelNamespace.h"

// The capacity that a discharge measured fell below Limit. Nothing raises
// it any more; the class stays for the events already stored.

#define TCapacityAlarm_FIELDS(F)    \
    F(Integer, Capacity)            \
    F(Integer, Limit)               \
    F(DateTime, DischargeStartTime)

namespace model {

class TCapacityAlarm : public TCvEvent {
    KRO_ITEM(TCapacityAlarm, TCvEvent, TCapacityAlarm_FIELDS)
};
KRO_ITEM_RULES(TCapacityAlarm, TCapacityAlarm_FIELDS)

class TCapacityAlarms : public TItems {
    KRO_ITEMS(TCapacityAlarms, TCapacityAlarm)
};

} // namespace model
