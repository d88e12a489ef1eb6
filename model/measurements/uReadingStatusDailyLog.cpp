/*
 * Implements the daily-log record from its field list, keyed by ReadingStatusDailyLogID, at object
 * version 21.
 */
#include "model/measurements/uReadingStatusDailyLog.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TReadingStatusDailyLog, TReadingStatusDailyLog_RulesBase, "ReadingStatusDailyLog",
                        "ReadingStatusDailyLogID", 21, TReadingStatusDailyLog_FIELDS)

} // namespace model
