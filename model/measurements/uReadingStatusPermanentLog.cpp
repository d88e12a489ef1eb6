/*
 * Builds the item implementation of the permanent log's record from its field list, with object
 * version 21.
 */
#include "model/measurements/uReadingStatusPermanentLog.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TReadingStatusPermanentLog, TReadingStatusPermanentLog_RulesBase,
                        "ReadingStatusPermanentLog", "ReadingStatusPermanentLogID", 21,
                        TReadingStatusPermanentLog_FIELDS)

} // namespace model
