/*
 * Builds the grid in two passes over one stream: the counter finds its size and layout, then a
 * second parse sends each field to a header, a timestamp or a cell. Both passes share the parser
 * setup and start position, so their row and column numbers agree.
 */
#include "model/rules/uRawMeasurementDataReader.h"

#include "KroShare/uKroExceptions.h"
#include "model/rules/uPbCSVParser.h"

#include <algorithm>
#include <string>

namespace model {

TRawMeasurementDataCount TRawMeasurementDataReader::GetCount(std::istream &stream)
{
    return TRawMeasurementDataCounter().CountCSV(stream);
}

std::unique_ptr<TRawMeasurementData> TRawMeasurementDataReader::ReadDataFromStream(std::istream &stream)
{
    const TRawMeasurementDataCount count = GetCount(stream);
    // Divides so that the product cannot overflow: with a limit of 10 and 3 columns, 4 rows exceed
    // 10 / 3 = 3 and are refused.
    if (count.ColumnCount > 0 && count.RowCount > FMaxCells / count.ColumnCount)
        throw Exception("The measurement log has " + std::to_string(count.RowCount) + " rows of " +
                        std::to_string(count.ColumnCount) + " columns, more than " + std::to_string(FMaxCells) +
                        " cells");
    auto data = std::make_unique<TRawMeasurementData>(static_cast<int>(count.RowCount),
                                                      static_cast<int>(count.ColumnCount));
    // Needed because an unknown first data row is -1, which every row number would pass.
    const bool hasData = count.FirstDataRow >= 0;
    TPbCSVParser parser;
    SetUpRawLogParser(parser);
    parser.OnValue = [&](std::int64_t row64, std::int64_t column64, const std::string &text) {
        // Indexes beyond the grid fail its bounds check with their value.
        const int row = static_cast<int>(std::min<std::int64_t>(row64, INT32_MAX));
        const int column = static_cast<int>(std::min<std::int64_t>(column64, INT32_MAX));
        if (row64 == count.HeaderRow && column64 != count.TimestampColumn) {
            int parts[3];
            if (ReadRawHeaderCell(text, parts))
                data->SetHeader(column, parts[0], parts[1], parts[2]);
        } else if (hasData && row64 >= count.FirstDataRow) {
            std::int32_t timestamp = 0;
            // A time that cannot be read leaves the row unused, though its other cells are stored.
            if (column64 != count.TimestampColumn)
                data->SetData(row, column, text);
            else if (RawTimestampFromText(text, timestamp))
                data->SetTimestamp(row, timestamp);
        }
    };
    parser.ParseFromStream(stream, count.StartPosition);
    return data;
}

} // namespace model
