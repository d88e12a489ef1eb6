#pragma once

#include "reports/uReportLayout.h"

#include <QString>

#include <string>
#include <vector>

namespace model {
class TDataPointWithLimitBroker;
} // namespace model

class TReportTableDatas;

// The module table of the lithium string-detail report: one row per block,
// each module's first row also carrying the module's own readings. The
// cells are built from a broker's readings as table data (with their
// highlights), then laid out on the report core, one keep-together group of
// a header and the module's rows per module. Window thread only, like the
// reports.

// The nine fields of a row, left to right.
inline constexpr const char *FieldModuleNumber = "FieldModuleNumber";
inline constexpr const char *FieldModuleVoltage = "FieldModuleVoltage";
inline constexpr const char *FieldModuleSum = "FieldModuleSum";
inline constexpr const char *FieldModuleSenseDiff = "FieldModuleSenseDiff";
inline constexpr const char *FieldBlockVoltageRange = "FieldBlockVoltageRange";
inline constexpr const char *FieldBlockTemperatureRange = "FieldBlockTemperatureRange";
inline constexpr const char *FieldBlockNumber = "FieldBlockNumber";
inline constexpr const char *FieldBlockVoltage = "FieldBlockVoltage";
inline constexpr const char *FieldBlockTemperature = "FieldBlockTemperature";

// The rows of one module in the table.
struct TLithiumModuleRows {
    int FirstRow = 0;
    int RowCount = 0;
};

// Empties cells and fills them with the table of the system's string: per
// module reading (type 68, by monoblock number, held under the module's
// first block N) the module cells in its first row, then one row per block
// voltage (type 1) of blocks N to N + 7, each beside the temperature (type 7)
// of the same block, or an empty cell when that block has none. Answers the
// modules' rows in order; the table's row count is the sum of theirs.
std::vector<TLithiumModuleRows> PopulateLithiumReportTable(const model::TDataPointWithLimitBroker &broker, int r3300ID,
                                                           int stringNumber, TReportTableDatas &cells);

// Whether the row shows the "Off" background (every eighth row from the
// first, where a full module starts) rather than the "On" one.
bool LithiumRowIsOff(int row);

// The text of the first cell of the row and field; empty when none.
QString LithiumCellText(const TReportTableDatas &cells, int row, const std::string &field);

// Adds the module table below what blocks holds: per module a region kept
// together on a page, holding the captions' band and one band per block row.
// The temperature caption is temperatureCaption. cells must outlive the
// pagination of the document.
void AddLithiumModuleTable(reports::TBlockList &blocks, double width, const TReportTableDatas &cells,
                           const std::vector<TLithiumModuleRows> &modules, const QString &temperatureCaption);
