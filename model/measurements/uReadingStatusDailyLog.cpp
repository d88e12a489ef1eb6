#include "model/measurements/uReadingStatusDailyLog.h"

KRO_ITEM_IMPLEMENTATION(TReadingStatusDailyLog, TReadingStatusDailyLog_RulesBase, "ReadingStatusDailyLog",
                        "ReadingStatusDailyLogID", 21, TReadingStatusDailyLog_FIELDS)
