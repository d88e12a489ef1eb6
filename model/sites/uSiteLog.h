#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// One entry of a controller's log book. LogType is the failure-type
// category (TFailureTypeCatagory): 1 a general comment, 2 a monoblock
// replacement (MonoblockNumber names the block), 3 a string replacement.
// Replacements name their TFailureType and the battery type fitted.

#define TSiteLog_FIELDS(F)           \
    F(Integer, SiteLogID)            \
    F(Integer, R3300ID)              \
    F(DateTime, Timestamp)           \
    F(Integer, LogType)              \
    F(String<25000>, Comment)        \
    F(Integer, StringNumber)         \
    F(Integer, FailureTypeId)        \
    F(Integer, BatteryTypeId)        \
    F(String<128>, UpsManufacturer)  \
    F(String<128>, UpsModel)         \
    F(String<64>, BatchCode)         \
    F(Integer, MonoblockNumber)      \
    F(Boolean, Warranty)

namespace model {

class TSiteLog : public TItem {
    KRO_ITEM(TSiteLog, TItem, TSiteLog_FIELDS)
};
KRO_ITEM_RULES(TSiteLog, TSiteLog_FIELDS)

class TSiteLogs : public TItems {
    KRO_ITEMS(TSiteLogs, TSiteLog)
};

} // namespace model
