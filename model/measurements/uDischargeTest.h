#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// A discharge test of a controller's string group, kept so that data headers
// can name the test they belong to (DischargeTestID).

#define TDischargeTest_FIELDS(F)            \
    F(Integer, DischargeTestID)             \
    F(Integer, R3300ID)                     \
    F(Integer, MonoblockStringGroupID)      \
    F(DateTime, StartTime)                  \
    F(DateTime, EndTime)                    \
    F(Boolean, Passed)                      \
    F(String<600>, Details)                 \
    F(Integer, AnticipatedDuration)

namespace model {

class TDischargeTest : public TItem {
    KRO_ITEM(TDischargeTest, TItem, TDischargeTest_FIELDS)
};
KRO_ITEM_RULES(TDischargeTest, TDischargeTest_FIELDS)

class TDischargeTests : public TItems {
    KRO_ITEMS(TDischargeTests, TDischargeTest)
};

} // namespace model
