#pragma once

#include "KroShare/uItemClass.h"

// One discharge found in the data headers of the chosen strings, for the
// discharge report's request form: when it started, the string number(s)
// that saw it as text ("1" or "1,2"), and how long it lasted (a span in
// days; 0 when its header holds no discharge summary).

#define TDischargeEvent_FIELDS(F)   \
    F(Integer, DischargeEventID)    \
    F(DateTime, EventDate)          \
    F(String<32>, MBStringsNum)     \
    F(DateTime, Duration)

using namespace kroshare;

class TDischargeEvent : public TItem {
    KRO_ITEM(TDischargeEvent, TItem, TDischargeEvent_FIELDS)
};
KRO_ITEM_RULES(TDischargeEvent, TDischargeEvent_FIELDS)

class TDischargeEvents : public TItems {
    KRO_ITEMS(TDischargeEvents, TDischargeEvent)
};
