#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <set>
#include <string>

#include "model/uModelNamespace.h"

namespace model {

enum TPbCSVOption { pbFirstRowIsHeader };
using TPbCSVOptions = std::set<TPbCSVOption>;

// An event-driven CSV reader: it walks a stream byte by byte and reports
// every field, every finished row and its progress to handlers. No quoting:
// a field ends at the separator or a line feed, whatever it holds; every
// other byte (a carriage return too) belongs to the field, which is trimmed
// of blanks and control characters before it is reported. Rows and columns
// count from 0.
//
// Not thread-safe: one parse at a time, on one thread.
class TPbCSVParser {
public:
    using TFieldEvent = std::function<void(std::int64_t row, std::int64_t column, const std::string &text)>;
    using TRowEvent = std::function<void(std::int64_t row, std::int64_t columnCount)>;
    using TProgressEvent = std::function<void()>;

    char Seperator = ';';
    // Kept for the readers that convert values; the parser never uses it.
    char DecimalSeperator = ',';
    TPbCSVOptions CSVOptions{pbFirstRowIsHeader};

    // The fields of row 0 while pbFirstRowIsHeader is set.
    TFieldEvent OnNewColumnHeader;
    TFieldEvent OnValue;
    // After the last field of a row that ends with a line feed.
    TRowEvent OnNewRow;
    // After every line feed and after a last line without one.
    TProgressEvent OnProgress;

    // The line-feed bytes from the position to the end of the stream. The
    // stream is left at its end.
    static std::int64_t CountLines(std::istream &stream, std::int64_t startPosition);
    // Reports every field from the position to the end of the stream. A
    // last line without a line feed is reported without a row event; a
    // line ending with the separator reports one more, empty, field.
    // Exceptions of the handlers pass to the caller.
    void ParseFromStream(std::istream &stream, std::int64_t startPosition);

private:
    void Emit(std::int64_t row, std::int64_t column, std::string &text) const;
};

} // namespace model
