#pragma once

#include "KroShare/uItemClass.h"

// One column of a printed data table (uReportBuilderTableHelper): its header
// lines, width, kind, alignment and the field that feeds it. Kinds
// (ColumnType): 0 band only, 1 one value, 2 two halves, 3 value with
// sub-value. Alignment: 0 left, 1 centred, 2 right. Records of this class
// are built by the report code only, neither stored nor sent; like any
// record, one belongs to one thread at a time.

#define TReportTableColumn_FIELDS(F)  \
    F(Integer, ReportTableColumnID)   \
    F(Integer, ColumnIndex)           \
    F(String<32>, Header1)            \
    F(String<32>, Header2)            \
    F(String<32>, Header3)            \
    F(Integer, Width)                 \
    F(Boolean, Enabled)               \
    F(String<32>, Field)              \
    F(Integer, ColumnType)            \
    F(Integer, Alignment)

using namespace kroshare;

class TReportTableColumn : public TItem {
    KRO_ITEM(TReportTableColumn, TItem, TReportTableColumn_FIELDS)
};
KRO_ITEM_RULES(TReportTableColumn, TReportTableColumn_FIELDS)

// Every hook keeps the value as given.
struct TReportTableColumn_Rules : TReportTableColumn_RulesBase {};

class TReportTableColumns : public TItems {
    KRO_ITEMS(TReportTableColumns, TReportTableColumn)
};
