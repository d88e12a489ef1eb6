#pragma once

#include "KroShare/uItemClass.h"

using namespace kroshare;

// A test-summary row. The string history report registers the class with
// its others but fills none. In memory only; one thread at a time.

namespace reports {

#define TTestSummaryData_FIELDS(F)      \
    F(Double, Current)                  \
    F(Double, MinVoltage)               \
    F(Double, MaxMBVoltage)             \
    F(Double, MinMBVoltage)             \
    F(String<10>, Pass)                 \
    F(String<50>, Remarks)              \
    F(DateTime, Date)                   \
    F(Double, TotalCurrent)             \
    F(Integer, TestSummaryDataID)       \
    F(Integer, R3300ID)                 \
    F(String<40>, SiteName)             \
    F(String<20>, Period)               \
    F(Integer, StringNumber)            \
    F(Integer, TimeRemaining)           \
    F(Double, EstimatedCapacityHours)   \
    F(Integer, EstimatedCapacityPercent) \
    F(Double, Duration)                 \
    F(Double, Energy)

class TTestSummaryData : public TItem {
    KRO_ITEM(TTestSummaryData, TItem, TTestSummaryData_FIELDS)
};
KRO_ITEM_RULES(TTestSummaryData, TTestSummaryData_FIELDS)

struct TTestSummaryData_Rules : TTestSummaryData_RulesBase {
    static std::string GetDisplayName(const TTestSummaryData &) { return "TestSummaryData"; }
};

class TTestSummaryDatas : public TItems {
    KRO_ITEMS(TTestSummaryDatas, TTestSummaryData)
};

} // namespace reports
