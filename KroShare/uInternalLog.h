#pragma once

#include "KroShare/uItemClass.h"

// A log line kept in the database.

#define TInternalLog_FIELDS(F)  \
    F(Integer, InternalLogID)   \
    F(DateTime, LogTimestamp)   \
    F(Integer, LogLevel)        \
    F(String<128>, LogData)

namespace kroshare {

class TInternalLog : public TItem {
    KRO_ITEM(TInternalLog, TItem, TInternalLog_FIELDS)
};
KRO_ITEM_RULES(TInternalLog, TInternalLog_FIELDS)

class TInternalLogs : public TItems {
    KRO_ITEMS(TInternalLogs, TInternalLog)
};

} // namespace kroshare
