#pragma once

#include "KroShare/uItemClass.h"
#include "KroShare/uKroDateTime.h"

#include <string>
#include <string_view>

using namespace kroshare;

// The rows of the discharge summary report: one per site, or one per string
// of a site. They live in memory only and are never stored. Like every
// record, one thread at a time.

namespace reports {

// Counted discharges by duration class, their total duration (a span of
// days) and ampere-hours, of one site (StringNumber 0, no StringName) or
// one string. DataMissing marks a site some of whose discharges did not
// involve all of its strings.
#define TDischargeSummaryData_FIELDS(F) \
    F(Integer, DischargeSummaryDataID)  \
    F(String<40>, SiteName)             \
    F(Integer, LessThan1Min)            \
    F(Integer, OneTo10Min)              \
    F(Integer, GreaterThan10Min)        \
    F(Integer, TotalDischarges)         \
    F(DateTime, TotalDuration)          \
    F(Double, TotalAh)                  \
    F(Integer, StringNumber)            \
    F(String<64>, StringName)           \
    F(Boolean, DataMissing)

class TDischargeSummaryData : public TItem {
    KRO_ITEM(TDischargeSummaryData, TItem, TDischargeSummaryData_FIELDS)
public:
    // The text a report column shows for a field: counts as integers,
    // "TotalDischargesEx" the total with " *" when data are missing, the
    // duration in whole hours ("26:00:00"), ampere-hours with one decimal
    // ("-" when not known), "StringName" the name by string and "All" by
    // site; "?" for a name without a text.
    std::string GetFieldAsString(std::string_view field, bool byString) const;
};
KRO_ITEM_RULES(TDischargeSummaryData, TDischargeSummaryData_FIELDS)

// No rule on any field, nothing set at creation.
struct TDischargeSummaryData_Rules : TDischargeSummaryData_RulesBase {
    static std::string GetDisplayName(const TDischargeSummaryData &) { return "DischargeSummaryData"; }
};

class TDischargeSummaryDatas : public TItems {
    KRO_ITEMS(TDischargeSummaryDatas, TDischargeSummaryData)
};

// The report's record classes and those of the framework, model and server
// it reads; called once at start, before any record is made.
void RegisterVarnholtClasses();
// Takes the report's own classes off the register again, at the end.
void UnRegisterVarnholtClasses();

} // namespace reports
