#pragma once

// The grid of an R3302 measurement log (a CSV text): one row per sample
// time, one column per channel, each cell the text the log holds. Rows and
// columns are numbered as the log's lines and fields after its first line.
// TRawMeasurementDataReader builds the grid; TRawMeasurementDataToSummaries
// and TRawMeasurementDataToEvents turn it into records. Free of the engine
// and of the pools and threads, so the importer builds the same code in.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/uModelNamespace.h"

namespace model {

// The statistic of a column: an instantaneous value or the minimum, maximum
// or average over the row's period.
inline constexpr int RawStatisticNone = -1;
inline constexpr int RawStatisticMinimum = 1;
inline constexpr int RawStatisticMaximum = 2;
inline constexpr int RawStatisticAverage = 3;

// The R3302 measurement type of the string voltage.
inline constexpr int RawStringVoltageType = 7;

struct TRawMeasurementDataRow {
    bool Used = false; // the row has a timestamp
    std::int32_t Timestamp = 0; // Unix seconds
};

struct TRawMeasurementDataColumn {
    bool Used = false; // the column has a header
    int ScopeHierarchy = 0;
    int MeasurementType = 0;
    int SubType = RawStatisticNone; // the statistic
};

// Not thread-safe: one thread at a time. Every access by row or column
// outside the grid raises Exception "row <index> outside bounds <count> in
// <operation>" (or "column ..."), never touching the grid.
class TRawMeasurementData {
public:
    TRawMeasurementData(int rowCount, int columnCount);

    int RowCount() const { return FRowCount; }
    int ColumnCount() const { return FColumnCount; }

    // Sets the column's header and marks the column used.
    void SetHeader(int column, int scopeHierarchy, int measurementType, int subType);
    const TRawMeasurementDataColumn &GetHeader(int column) const;

    // Sets the row's timestamp and marks the row used.
    void SetTimestamp(int row, std::int32_t timestamp);
    std::int32_t GetTimestamp(int row) const;
    bool RowUsed(int row) const;

    // Sets the cell's text and marks the cell used. The texts of a grid
    // together stay below 4 GiB; more raises Exception.
    void SetData(int row, int column, std::string_view text);
    // False when the cell was never set. The text stays valid until the
    // grid's next SetData.
    bool GetData(int row, int column, std::string_view &text) const;

    // The cell's number (R3302StringToFloat: -1000000 for a text without a
    // reading); false, with the value untouched, for a column below 0 or a
    // cell never set.
    bool ReadValue(int row, int column, float &value) const;

    // The first used column with exactly these values; -1 when none.
    int FindHeader(int scopeHierarchy, int measurementType, int subType) const;
    // The column of the error channel of a device type (GetR3302ErrorChannel)
    // at the scope, without statistic; -1 when the type has no error channel
    // or the grid no such column.
    int FindErrorColumn(int scopeHierarchy, int deviceType) const;
    // The scope of the first used column of the type and statistic; -1
    // when none.
    int FindFirstSHID(int measurementType, int subType) const;
    // The smallest timestamp of the used rows; 2147483647 when no row is
    // used.
    std::int32_t GetFirstTimestamp() const;
    bool AnyRowUsed() const;

private:
    // A cell's text within FTexts; NotSet for a cell never set.
    struct TCell {
        std::uint32_t Offset = 0;
        std::uint32_t Length = NotSet;
    };
    static constexpr std::uint32_t NotSet = UINT32_MAX;

    void CheckRow(int row, const char *operation) const;
    void CheckColumn(int column, const char *operation) const;
    std::size_t CellIndex(int row, int column) const;

    int FRowCount;
    int FColumnCount;
    std::vector<TRawMeasurementDataRow> FRows;
    std::vector<TRawMeasurementDataColumn> FColumns;
    std::vector<TCell> FCells; // row by row
    std::string FTexts;
};

// The error code an R3302 error channel holds, applied to a value of its
// channel: a code e above 0 gives the special value -e - 1000000; no code
// (no reading, 0 or below) leaves the value as it is.
float ApplyRawErrorCode(float value, float errorCode);

// A log's time as Unix seconds: a whole number, or a UTC date-time
// "yyyy-MM-dd hh:mm:ss" (one-digit parts allowed, seconds optional). False
// for any other text and for a time outside 32 bits.
bool RawTimestampFromText(std::string_view text, std::int32_t &seconds);

} // namespace model
