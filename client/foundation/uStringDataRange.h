#pragma once

#include "KroShare/uItemClass.h"

// The first and the last date of the stored data of one string and
// measurement type, for the ohmic value report's request form.

#define TStringDataRange_FIELDS(F)\
    F(Integer, StringDataRangeID) \
    F(Integer, MonitorId)         \
    F(Integer, StringNumber)      \
    F(Integer, MeasurementType)   \
    F(DateTime, StartDate)        \
    F(DateTime, EndDate)

using namespace kroshare;

class TStringDataRange : public TItem {
    KRO_ITEM(TStringDataRange, TItem, TStringDataRange_FIELDS)
};
KRO_ITEM_RULES(TStringDataRange, TStringDataRange_FIELDS)

class TStringDataRanges : public TItems {
    KRO_ITEMS(TStringDataRanges, TStringDataRange)
};
