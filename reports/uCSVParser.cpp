/*
 * Splits a CSV line into fields with a state machine that looks one character ahead at quotes, and
 * joins values into a line in which each is quoted. Reading a joined line back gives the same
 * values, empty ones included, apart from removed carriage returns.
 */
#include "reports/uCSVParser.h"

#include <algorithm>

namespace {

constexpr const char *ParseError = "Error parsing CSV string";

enum class TState { BetweenFields, Unquoted, Quoted, AfterQuote };

} // namespace

void ExtractCSVFields(std::string_view line, std::vector<std::string> &strings)
{
    strings.clear();
    std::string field;
    TState state = TState::BetweenFields;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        switch (state) {
        case TState::BetweenFields:
            if (c == '"') {
                state = TState::Quoted;
            } else if (c == ',') {
                strings.emplace_back();
            } else {
                field = c;
                state = TState::Unquoted;
            }
            break;
        // A quote opens a field only as its first character. Here it is ordinary text, so a"b
        // keeps its quote, as does a quoted field with a blank before it.
        case TState::Unquoted:
            if (c == ',') {
                strings.push_back(std::move(field));
                // A moved-from string has an unspecified value, so it is cleared before the next
                // field.
                field.clear();
                state = TState::BetweenFields;
            } else {
                field += c;
            }
            break;
        // A quote ends the field only before a comma or the line's end. For example, "a"b",c gives
        // ab and c: the quote before b is dropped, the one before the comma closes.
        case TState::Quoted:
            if (c != '"') {
                field += c;
            } else if (i + 1 == line.size() || line[i + 1] == ',') {
                state = TState::AfterQuote;
            } else if (line[i + 1] == '"') {
                field += '"';
                // Skips the second quote of the pair, which would otherwise be judged again as a
                // possible end.
                ++i;
            }
            // Any other quote inside a quoted field is dropped.
            break;
        case TState::AfterQuote:
            if (c != ',')
                throw EParsingString(ParseError);
            strings.push_back(std::move(field));
            field.clear();
            state = TState::BetweenFields;
            break;
        }
    }
    // Fields finished before the error stay in strings: a,"b raises but leaves a there.
    if (state == TState::Quoted)
        throw EQuoteEnd(ParseError);
    if (!field.empty())
        strings.push_back(std::move(field));
}

std::string StringArrayToCSV(const std::vector<std::string> &values)
{
    std::string line;
    for (const std::string &value : values) {
        line += '"';
        for (const char c : value) {
            if (c == '"')
                line += '"';
            line += c;
        }
        line += "\",";
    }
    // Runs over the joined line, so carriage returns inside values go too, while line feeds stay.
    std::erase(line, '\r');
    return line;
}
