/*
 * Checks a CSV parser that reports what it reads through callbacks instead of returning a table.
 * Events turns each callback into a short text in the order of the calls, so a whole parse
 * compares as one list. The tests cover trimming, empty fields, missing final line feeds, a start
 * position and input longer than a read block.
 */
#include "model/rules/uPbCSVParser.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace model;

namespace {

// Every event of a parse as one text each: "H<row>,<column>:<text>" for a
// header field, "V..." for a value, "R<row>,<columns>" for a row, "P" for
// progress.
std::vector<std::string> Events(const std::string &csv, bool firstRowIsHeader = true, std::int64_t start = 0)
{
    std::vector<std::string> events;
    TPbCSVParser parser;
    parser.Seperator = ',';
    // The options are taken to include the header row by default; clearing them makes row 0 plain
    // values.
    if (!firstRowIsHeader)
        parser.CSVOptions.clear();
    const auto field = [&events](char kind) {
        return [&events, kind](std::int64_t row, std::int64_t column, const std::string &text) {
            events.push_back(kind + std::to_string(row) + "," + std::to_string(column) + ":" + text);
        };
    };
    parser.OnNewColumnHeader = field('H');
    parser.OnValue = field('V');
    parser.OnNewRow = [&events](std::int64_t row, std::int64_t columns) {
        events.push_back("R" + std::to_string(row) + "," + std::to_string(columns));
    };
    parser.OnProgress = [&events] { events.push_back("P"); };
    std::istringstream stream(csv);
    parser.ParseFromStream(stream, start);
    return events;
}

using TEvents = std::vector<std::string>;

} // namespace

TEST(PbCSVParser, ReportsFieldsRowsAndProgressInOrder)
{
    struct TCase {
        const char *Name;
        std::string Csv;
        TEvents Expected;
    };
    // The number after the comma in a row event is the index of the last column, not a count:
    // "a,b" ends with R0,1. Progress comes before the row event, and also after a last line
    // without a line feed, which gets no row event.
    const TCase cases[] = {
        {"rows", "a,b\n1,2\n", {"H0,0:a", "H0,1:b", "P", "R0,1", "V1,0:1", "V1,1:2", "P", "R1,1"}},
        {"last line without a line feed: no row event", "a\n1", {"H0,0:a", "P", "R0,0", "V1,0:1", "P"}},
        {"a line ending with the separator", "a,\n1,\n", {"H0,0:a", "H0,1:", "P", "R0,1", "V1,0:1", "V1,1:", "P", "R1,1"}},
        {"empty fields between separators", "a,,b\n", {"H0,0:a", "H0,1:", "H0,2:b", "P", "R0,2"}},
        {"blanks, tabs and carriage returns trimmed", " a \t,\tb\r\n", {"H0,0:a", "H0,1:b", "P", "R0,1"}},
        {"a carriage return inside a field is kept", "a\rb\n", {"H0,0:a\rb", "P", "R0,0"}},
        {"an empty line", "a\n\n", {"H0,0:a", "P", "R0,0", "V1,0:", "P", "R1,0"}},
        {"a last line of blanks is one empty field", "a\n  ", {"H0,0:a", "P", "R0,0", "V1,0:", "P"}},
        {"a last separator without a line feed adds nothing", "a,", {"H0,0:a"}},
        {"bytes above 127 are kept", "\xc3\xa9,b\n", {"H0,0:\xc3\xa9", "H0,1:b", "P", "R0,1"}},
        {"empty stream", "", {}},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(Events(c.Csv), c.Expected) << c.Name;
}

TEST(PbCSVParser, WithoutTheHeaderOptionTheFirstRowIsValues)
{
    EXPECT_EQ(Events("a\n", false), (TEvents{"V0,0:a", "P", "R0,0"}));
}

TEST(PbCSVParser, StartsAtTheGivenPosition)
{
    // The first line with its line feed is 8 bytes long. Rows are numbered from the start
    // position, so the second line becomes row 0 and the header.
    EXPECT_EQ(Events("skip me\nx,y\n", true, 8), (TEvents{"H0,0:x", "H0,1:y", "P", "R0,1"}));
}

// The stream is read in blocks: a field and a line that cross block
// boundaries come out whole.
TEST(PbCSVParser, FieldsAcrossReadBlocksComeOutWhole)
{
    const std::string longField(200000, 'x');
    const std::string csv = "h\n" + longField + "," + longField + "\nend";
    const TEvents events = Events(csv);
    // Three events for the header line, four for the long one (two values, progress, row) and two
    // for the last, which has no row event.
    ASSERT_EQ(events.size(), 9u);
    EXPECT_EQ(events[3], "V1,0:" + longField);
    EXPECT_EQ(events[4], "V1,1:" + longField);
    EXPECT_EQ(events[7], "V2,0:end");
}

TEST(PbCSVParser, CountsLineFeedsFromThePosition)
{
    std::istringstream stream("a\nb\r\nc");
    EXPECT_EQ(TPbCSVParser::CountLines(stream, 0), 2);
    // Position 2 is just past the first line feed, and 6 is the end of the text.
    EXPECT_EQ(TPbCSVParser::CountLines(stream, 2), 1);
    EXPECT_EQ(TPbCSVParser::CountLines(stream, 6), 0);
}
