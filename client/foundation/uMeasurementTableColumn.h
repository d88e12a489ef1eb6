#pragma once

#include "KroShare/uItemClass.h"

// One column of the daily-data table or the detailed status table: its
// place and the device and field types it shows. Description is a
// number, not a text.

#define TMeasurementTableColumn_FIELDS(F)\
    F(Integer, MeasurementTableColumnID) \
    F(Integer, Description)              \
    F(Integer, ColumnNumber)             \
    F(Integer, DeviceType)               \
    F(Integer, FieldType)

using namespace kroshare;

class TMeasurementTableColumn : public TItem {
    KRO_ITEM(TMeasurementTableColumn, TItem, TMeasurementTableColumn_FIELDS)
};
KRO_ITEM_RULES(TMeasurementTableColumn, TMeasurementTableColumn_FIELDS)

class TMeasurementTableColumns : public TItems {
    KRO_ITEMS(TMeasurementTableColumns, TMeasurementTableColumn)
};
