#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// A stored finding of the reading-status check: a reading (measurement type
// in ReadingType) and the limits of the check, with the string's state as
// text. MBNumber is 0 for a string-level reading. The server, the exports
// and the dashboard-log report only read these records. Unlike the
// permanent log it holds the reading as a single and its state before its
// time; the stored columns follow this order.

#define TReadingStatusDailyLog_FIELDS(F)    \
    F(Integer, ReadingStatusDailyLogID)     \
    F(Integer, R3300ID)                     \
    F(Integer, StringNumber)                \
    F(Single, ReadingValue)                 \
    F(Integer, ReadingType)                 \
    F(Single, LowLimit)                     \
    F(Single, HighLimit)                    \
    F(Integer, MBNumber)                    \
    F(String<100>, StringState)             \
    F(DateTime, LogDateTime)

namespace model {

class TReadingStatusDailyLog : public TItem {
    KRO_ITEM(TReadingStatusDailyLog, TItem, TReadingStatusDailyLog_FIELDS)
};
KRO_ITEM_RULES(TReadingStatusDailyLog, TReadingStatusDailyLog_FIELDS)

class TReadingStatusDailyLogs : public TItems {
    KRO_ITEMS(TReadingStatusDailyLogs, TReadingStatusDailyLog)
};

} // namespace model
