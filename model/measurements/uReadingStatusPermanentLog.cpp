#include "model/measurements/uReadingStatusPermanentLog.h"

KRO_ITEM_IMPLEMENTATION(TReadingStatusPermanentLog, TReadingStatusPermanentLog_RulesBase,
                        "ReadingStatusPermanentLog", "ReadingStatusPermanentLogID", 21,
                        TReadingStatusPermanentLog_FIELDS)
