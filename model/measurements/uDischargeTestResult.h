#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// The outcome of a discharge test as text of any length. Transferred only;
// the text comes before the key in the record's field order.

#define TDischargeTestResult_FIELDS(F)      \
    F(String<>, Result)                     \
    F(Integer, DischargeTestResultID)       \
    F(Integer, Mode)                        \
    F(DateTime, Starttime)                  \
    F(DateTime, EndTime)

namespace model {

class TDischargeTestResult : public TItem {
    KRO_ITEM(TDischargeTestResult, TItem, TDischargeTestResult_FIELDS)
};
KRO_ITEM_RULES(TDischargeTestResult, TDischargeTestResult_FIELDS)

class TDischargeTestResults : public TItems {
    KRO_ITEMS(TDischargeTestResults, TDischargeTestResult)
};

} // namespace model
