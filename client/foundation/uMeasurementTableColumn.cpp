/*
 * Implements the table column record from the field list in its header.
 */
#include "client/foundation/uMeasurementTableColumn.h"

KRO_ITEM_IMPLEMENTATION(TMeasurementTableColumn, TMeasurementTableColumn_RulesBase, "MeasurementTableColumn",
                        "MeasurementTableColumnID", 1, TMeasurementTableColumn_FIELDS)
