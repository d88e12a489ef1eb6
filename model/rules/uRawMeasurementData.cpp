/*
 * Keeps the grid of a log in flat vectors: one record per row and per column, and for each cell an
 * offset and length into one shared text buffer. The setters check their indexes and then mark the
 * row, column or cell as set; the searches skip rows and columns that are not marked. ReadValue
 * builds on GetData, and FindErrorColumn on FindHeader. The free functions work without a grid and
 * convert error codes and log times.
 */
#include "model/rules/uRawMeasurementData.h"

#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroUtils.h"
#include "model/inputs/uMeasurementBasics.h"
#include "model/rules/uMeasurementCodeConv.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <limits>

namespace model {

namespace {

std::string OutsideBounds(const char *what, int index, int count, const char *operation)
{
    return std::string(what) + " " + IntToStr(index) + " outside bounds " + IntToStr(count) + " in " + operation;
}

// One to `maxDigits` decimal digits at the text's front, taken off it.
bool TakeNumber(std::string_view &text, std::size_t maxDigits, int &value)
{
    std::size_t digits = 0;
    while (digits < text.size() && digits < maxDigits && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    if (digits == 0)
        return false;
    // The result needs no check: the characters are known to be digits, and the callers here allow
    // at most four, which fits an int.
    std::from_chars(text.data(), text.data() + digits, value);
    text.remove_prefix(digits);
    return true;
}

// Leaves the text untouched when the character does not match, which lets DateTimeToUnix try for
// an optional part.
bool TakeChar(std::string_view &text, char c)
{
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}

// Takes the parts off the front of its own copy of the view, so whatever is left at the end is
// surplus text. For example, "1970-1-2 0:01" gives 86400 + 60 = 86460.
bool DateTimeToUnix(std::string_view text, std::int64_t &seconds)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!TakeNumber(text, 4, year) || !TakeChar(text, '-') || !TakeNumber(text, 2, month) || !TakeChar(text, '-') ||
        !TakeNumber(text, 2, day) || !TakeChar(text, ' ') || !TakeNumber(text, 2, hour) || !TakeChar(text, ':') ||
        !TakeNumber(text, 2, minute))
        return false;
    // Without a second colon the seconds stay 0; a colon with no digit after it makes the text
    // invalid.
    if (TakeChar(text, ':') && !TakeNumber(text, 2, second))
        return false;
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    // Digit counts alone would let through month 13 or 30 February, which date.ok() refuses. A
    // leap second written as 60 is refused too.
    if (!text.empty() || !date.ok() || hour > 23 || minute > 59 || second > 59)
        return false;
    const auto time = std::chrono::sys_days(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
                      std::chrono::seconds(second);
    seconds = time.time_since_epoch().count();
    return true;
}

} // namespace

// Negative counts become 0. The vectors are sized from the members, not the parameters, which
// relies on both counts being declared before them. The cell count is multiplied as size_t so that
// it does not overflow int.
TRawMeasurementData::TRawMeasurementData(int rowCount, int columnCount)
    : FRowCount(std::max(rowCount, 0)),
      FColumnCount(std::max(columnCount, 0)),
      FRows(static_cast<std::size_t>(FRowCount)),
      FColumns(static_cast<std::size_t>(FColumnCount)),
      FCells(static_cast<std::size_t>(FRowCount) * static_cast<std::size_t>(FColumnCount))
{
}

void TRawMeasurementData::CheckRow(int row, const char *operation) const
{
    if (row < 0 || row >= FRowCount)
        throw Exception(OutsideBounds("row", row, FRowCount, operation));
}

void TRawMeasurementData::CheckColumn(int column, const char *operation) const
{
    if (column < 0 || column >= FColumnCount)
        throw Exception(OutsideBounds("column", column, FColumnCount, operation));
}

std::size_t TRawMeasurementData::CellIndex(int row, int column) const
{
    // With 4 columns, row 2 column 1 is cell 2 * 4 + 1 = 9. Both indexes must have been checked,
    // since a column too large would land in a later row.
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(FColumnCount) + static_cast<std::size_t>(column);
}

void TRawMeasurementData::SetHeader(int column, int scopeHierarchy, int measurementType, int subType)
{
    CheckColumn(column, "SetHeader");
    FColumns[static_cast<std::size_t>(column)] = {true, scopeHierarchy, measurementType, subType};
}

const TRawMeasurementDataColumn &TRawMeasurementData::GetHeader(int column) const
{
    CheckColumn(column, "GetHeader");
    return FColumns[static_cast<std::size_t>(column)];
}

void TRawMeasurementData::SetTimestamp(int row, std::int32_t timestamp)
{
    CheckRow(row, "SetTimestamp");
    FRows[static_cast<std::size_t>(row)] = {true, timestamp};
}

std::int32_t TRawMeasurementData::GetTimestamp(int row) const
{
    CheckRow(row, "GetTimestamp");
    return FRows[static_cast<std::size_t>(row)].Timestamp;
}

bool TRawMeasurementData::RowUsed(int row) const
{
    CheckRow(row, "RowUsed");
    return FRows[static_cast<std::size_t>(row)].Used;
}

void TRawMeasurementData::SetData(int row, int column, std::string_view text)
{
    CheckRow(row, "SetData");
    CheckColumn(column, "SetData");
    // Compares with the room left instead of adding the sizes, so nothing can wrap. Refusing
    // equality as well keeps every stored length below NotSet.
    if (text.size() >= NotSet - FTexts.size())
        throw Exception("The values of the measurement log exceed 4 GiB");
    // The offset is the buffer's size before the append, so this must come first. Setting a cell
    // again points it at the new text; the old text stays in the buffer and still counts towards
    // the limit.
    FCells[CellIndex(row, column)] = {static_cast<std::uint32_t>(FTexts.size()),
                                      static_cast<std::uint32_t>(text.size())};
    FTexts.append(text);
}

bool TRawMeasurementData::GetData(int row, int column, std::string_view &text) const
{
    CheckRow(row, "GetData");
    CheckColumn(column, "GetData");
    const TCell &cell = FCells[CellIndex(row, column)];
    // A cell set to an empty text has length 0 and is still found.
    if (cell.Length == NotSet)
        return false;
    text = std::string_view(FTexts).substr(cell.Offset, cell.Length);
    return true;
}

bool TRawMeasurementData::ReadValue(int row, int column, float &value) const
{
    std::string_view text;
    // A column of -1 from FindHeader or FindErrorColumn can be passed straight in; the row is then
    // not checked. A column past the end still raises.
    if (column < 0 || !GetData(row, column, text))
        return false;
    value = R3302StringToFloat(text);
    return true;
}

int TRawMeasurementData::FindHeader(int scopeHierarchy, int measurementType, int subType) const
{
    for (int column = 0; column < FColumnCount; ++column) {
        const TRawMeasurementDataColumn &header = FColumns[static_cast<std::size_t>(column)];
        if (header.Used && header.ScopeHierarchy == scopeHierarchy && header.MeasurementType == measurementType &&
            header.SubType == subType)
            return column;
    }
    return -1;
}

int TRawMeasurementData::FindErrorColumn(int scopeHierarchy, int deviceType) const
{
    const int channel = GetR3302ErrorChannel(deviceType);
    return channel < 0 ? -1 : FindHeader(scopeHierarchy, channel, RawStatisticNone);
}

int TRawMeasurementData::FindFirstSHID(int measurementType, int subType) const
{
    for (const TRawMeasurementDataColumn &header : FColumns)
        if (header.Used && header.MeasurementType == measurementType && header.SubType == subType)
            return header.ScopeHierarchy;
    return -1;
}

std::int32_t TRawMeasurementData::GetFirstTimestamp() const
{
    // Starts at the largest value so that any used row can lower it; unused rows hold timestamp 0
    // and would otherwise win.
    std::int32_t first = std::numeric_limits<std::int32_t>::max();
    for (const TRawMeasurementDataRow &row : FRows)
        if (row.Used)
            first = std::min(first, row.Timestamp);
    return first;
}

bool TRawMeasurementData::AnyRowUsed() const
{
    return std::any_of(FRows.begin(), FRows.end(), [](const TRawMeasurementDataRow &row) { return row.Used; });
}

float ApplyRawErrorCode(float value, float errorCode)
{
    // A code of 12 gives -1000012, which a float holds exactly. A NaN code fails the comparison
    // and leaves the value alone.
    return errorCode > 0 ? static_cast<float>(-errorCode + NoMeasurementValue) : value;
}

bool RawTimestampFromText(std::string_view text, std::int32_t &seconds)
{
    int whole = 0;
    if (TryStrToInt(text, whole)) {
        seconds = whole;
        return true;
    }
    std::int64_t unix = 0;
    // Four-digit years reach far beyond 32-bit seconds, which end on 2038-01-19 at 03:14:07 UTC,
    // so the range is checked before narrowing.
    if (!DateTimeToUnix(text, unix) || unix < std::numeric_limits<std::int32_t>::min() ||
        unix > std::numeric_limits<std::int32_t>::max())
        return false;
    seconds = static_cast<std::int32_t>(unix);
    return true;
}

} // namespace model
