#pragma once

#include <cstdint>
#include <istream>
#include <string_view>

#include "model/uModelNamespace.h"

namespace model {

class TPbCSVParser;

// Where the header and the data of an R3302 measurement log lie, and how
// large its grid is. Rows count from 0 at the line after the first line.
struct TRawMeasurementDataCount {
    // The position after the first line feed; the end of the text when it
    // has none.
    std::int64_t StartPosition = 0;
    // -1 while unknown.
    std::int64_t FirstDataRow = -1;
    std::int64_t TimestampColumn = -1;
    std::int64_t HeaderRow = -1;
    std::int64_t ColumnCount = 0;
    std::int64_t RowCount = 0;
};

// The counting pass over a log. Every field counts its row and column. The
// timestamp column is fixed, for each field in this order, by
//  1. while none is known, the first field that is a time (a whole number
//     other than -1, or a date-time text, RawTimestampFromText): the data
//     start at its row, the header row is the one above;
//  2. any field reading "time" or "timestamp" (any case), the name of the
//     timestamp column: the data start below it. Below a row of column
//     headers it stands in a names line and the header row is the one
//     above; otherwise it heads the time column of the header row itself,
//     as in the logs the controller writes.
//
// Not thread-safe: one pass at a time, on one thread.
class TRawMeasurementDataCounter {
public:
    // Reads the stream from its beginning; the stream is left at its end.
    TRawMeasurementDataCount CountCSV(std::istream &stream);
};

// A CSV parser set up for R3302 measurement logs: "," between fields, no
// header row of its own.
void SetUpRawLogParser(TPbCSVParser &parser);

// A column header of a log: the scope, the measurement type and the
// statistic, two or three integers split by SplitMeasurementLogColumn ("1|3",
// "1|3|2", "1:3:2"); the statistic is RawStatisticNone when absent. False
// for any other text.
bool ReadRawHeaderCell(std::string_view text, int (&parts)[3]);

} // namespace model
