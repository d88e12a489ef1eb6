/*
 * Checks that lists of fields survive being written as comma text and read back, and that a CSV
 * cell is quoted only when it must be. The two writers quote by different rules.
 */
#include "KroShare/uKroStrings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kroshare;

namespace {

TEST(CommaText, WrittenFieldsReadBackTheSame)
{
    // No field and one empty field must stay apart, so the latter is written as a pair of quotes.
    // With two fields the comma already tells them apart.
    struct {
        std::vector<std::string> fields;
        const char *text;
    } const cases[] = {
        {{}, ""},
        {{""}, "\"\""},
        {{"", ""}, ","},
        {{"a", "", "b", ""}, "a,,b,"},
        {{"172800", "*.log"}, "172800,*.log"},
        {{"old logs"}, "\"old logs\""},
        {{"a,b", "c"}, "\"a,b\",c"},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"tab\there"}, "\"tab\there\""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(WriteCommaText(c.fields), c.text);
        EXPECT_EQ(ReadCommaText(c.text), c.fields) << c.text;
    }
}

TEST(CommaText, BlanksOutsideQuotesSeparate)
{
    EXPECT_EQ(ReadCommaText(" a b , \"c d\" ,e"), (std::vector<std::string>{"a", "b", "c d", "e"}));
    // The blank matters: "a,,b," above ends in an empty field, but a comma followed by a blank
    // adds none.
    EXPECT_EQ(ReadCommaText("a, "), (std::vector<std::string>{"a"}));
}

// Only a comma, a quote or a line break could split a CSV line or its cell.
TEST(CsvCell, QuotesOnlyATextThatCouldSplitTheLine)
{
    // Blanks, semicolons and tabs stay bare here, though WriteCommaText quotes blanks and tabs.
    const struct {
        const char *Text;
        const char *Cell;
    } cases[] = {
        {"", ""},
        {"North Hall; tab\there", "North Hall; tab\there"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"end\n", "\"end\n\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CsvCell(c.Text), c.Cell) << c.Text;
}

} // namespace
