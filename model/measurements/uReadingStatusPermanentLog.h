#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// The permanent log of reading-status findings, read like the daily log
// (uReadingStatusDailyLog.h) but with its own layout: the reading as a
// double and the time (LogDate) before the string's state.

#define TReadingStatusPermanentLog_FIELDS(F)    \
    F(Integer, ReadingStatusPermanentLogID)     \
    F(Integer, R3300ID)                         \
    F(Integer, StringNumber)                    \
    F(Double, ReadingValue)                     \
    F(Integer, ReadingType)                     \
    F(Single, LowLimit)                         \
    F(Single, HighLimit)                        \
    F(Integer, MBNumber)                        \
    F(DateTime, LogDate)                        \
    F(String<100>, StringState)

namespace model {

class TReadingStatusPermanentLog : public TItem {
    KRO_ITEM(TReadingStatusPermanentLog, TItem, TReadingStatusPermanentLog_FIELDS)
};
KRO_ITEM_RULES(TReadingStatusPermanentLog, TReadingStatusPermanentLog_FIELDS)

class TReadingStatusPermanentLogs : public TItems {
    KRO_ITEMS(TReadingStatusPermanentLogs, TReadingStatusPermanentLog)
};

} // namespace model
