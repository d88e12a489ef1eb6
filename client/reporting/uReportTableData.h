#pragma once

#include "KroShare/uItemClass.h"

// One cell of a printed data table (uReportBuilderTableHelper): the column
// it belongs to (that column's Field), its row, its text and the sub-text of
// a value-with-sub-value column, and whether it is highlighted.
// HighlightColor is a colour value as the report modules write it, red in
// the low byte, then green, then blue (ReportColor turns it into a QColor).
// Records of this class are built by the report code only, neither stored
// nor sent; like any record, one belongs to one thread at a time.

#define TReportTableData_FIELDS(F)  \
    F(Integer, ReportTableDataID)   \
    F(String<32>, ColumnName)       \
    F(Integer, RowNumber)           \
    F(String<64>, Value)            \
    F(Boolean, Highlight)           \
    F(Integer, HighlightColor)      \
    F(String<64>, SubValue)

using namespace kroshare;

class TReportTableData : public TItem {
    KRO_ITEM(TReportTableData, TItem, TReportTableData_FIELDS)
};
KRO_ITEM_RULES(TReportTableData, TReportTableData_FIELDS)

// Every hook keeps the value as given.
struct TReportTableData_Rules : TReportTableData_RulesBase {};

class TReportTableDatas : public TItems {
    KRO_ITEMS(TReportTableDatas, TReportTableData)
};
