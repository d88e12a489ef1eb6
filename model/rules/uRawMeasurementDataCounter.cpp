#include "model/rules/uRawMeasurementDataCounter.h"

#include "KroShare/uKroStrings.h"
#include "KroShare/uKroUtils.h"
#include "model/rules/uRawMeasurementData.h"
#include "model/rules/uMeasurementLogColumn.h"
#include "model/rules/uPbCSVParser.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace model {

namespace {

std::int64_t FindStartPosition(std::istream &stream)
{
    stream.clear();
    stream.seekg(0);
    stream.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    if (!stream.eof())
        return stream.tellg();
    stream.clear();
    stream.seekg(0, std::ios::end);
    return stream.tellg();
}

// The first time of the data: -1 is a placeholder, not a time.
bool IsFirstTimestamp(const std::string &text)
{
    int whole = 0;
    if (TryStrToInt(text, whole))
        return whole != -1;
    std::int32_t seconds = 0;
    return RawTimestampFromText(text, seconds);
}

bool IsTimestampName(const std::string &text)
{
    return SameText(text, "time") || SameText(text, "timestamp");
}

} // namespace

void SetUpRawLogParser(TPbCSVParser &parser)
{
    parser.Seperator = ',';
    parser.CSVOptions.clear();
}

bool ReadRawHeaderCell(std::string_view text, int (&parts)[3])
{
    const std::vector<std::string_view> split = SplitMeasurementLogColumn(text);
    if (split.size() < 2 || split.size() > 3)
        return false;
    parts[2] = RawStatisticNone;
    for (std::size_t i = 0; i < split.size(); ++i)
        if (!TryStrToInt(split[i], parts[i]))
            return false;
    return true;
}

// The parser numbers every line's fields from column 0 and reports every
// line, so the highest index + 1 is the number of distinct indexes.
TRawMeasurementDataCount TRawMeasurementDataCounter::CountCSV(std::istream &stream)
{
    TRawMeasurementDataCount count;
    count.StartPosition = FindStartPosition(stream);
    // The last row holding a column header so far; -2 while none has.
    std::int64_t headerCellRow = -2;
    TPbCSVParser parser;
    SetUpRawLogParser(parser);
    parser.OnValue = [&](std::int64_t row, std::int64_t column, const std::string &text) {
        count.RowCount = std::max(count.RowCount, row + 1);
        count.ColumnCount = std::max(count.ColumnCount, column + 1);
        if (count.TimestampColumn < 0 && IsFirstTimestamp(text)) {
            count.TimestampColumn = column;
            count.HeaderRow = row - 1;
            count.FirstDataRow = row;
        }
        if (IsTimestampName(text)) {
            count.TimestampColumn = column;
            count.HeaderRow = headerCellRow == row - 1 ? row - 1 : row;
            count.FirstDataRow = row + 1;
        }
        // Values hold no delimiter, so the data rows cost no header test.
        const auto delimiter = [](char c) { return c == ':' || c == '|'; };
        int parts[3];
        if (headerCellRow != row && std::ranges::any_of(text, delimiter) && ReadRawHeaderCell(text, parts))
            headerCellRow = row;
    };
    parser.ParseFromStream(stream, count.StartPosition);
    return count;
}

} // namespace model
