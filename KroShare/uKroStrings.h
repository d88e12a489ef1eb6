#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kroshare {

// Text helpers. Case rules are ASCII only: the system's names, keys and
// switches are ASCII, and a locale must never change how they compare.

// Without leading and trailing blanks and control characters.
std::string_view Trim(std::string_view text);

// A UTF-8 text without its control characters (C0, DEL and C1, CR and LF
// among them), for a value that must stay on one line of a file.
std::string WithoutControlCharacters(std::string_view text);

std::string LowerCase(std::string_view text);
std::string UpperCase(std::string_view text);

// Compares without regard to case: < 0, 0 or > 0.
int CompareText(std::string_view a, std::string_view b);
inline bool SameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && CompareText(a, b) == 0;
}

// Orders maps and sets whose keys match without regard to case.
struct TTextLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return CompareText(a, b) < 0; }
};

// Comma text: the one-line form of a list of texts in settings and data
// texts. Reading splits at commas and, outside double quotes, at blanks and
// control characters; a quoted field loses its quotes ("" inside stands for
// one quote) and a comma at the very end gives an empty last field.
std::vector<std::string> ReadCommaText(std::string_view text);
// The fields joined by commas. A field holding a blank, a control character,
// a comma or a double quote is written in double quotes with inner quotes
// doubled, and a list of one empty field as "", so ReadCommaText gives the
// same fields back.
std::string WriteCommaText(const std::vector<std::string> &fields);

// A cell of a CSV line: in double quotes, inner quotes doubled, when it
// holds a comma, a double quote or a line break, so that every line keeps
// its fields; any other text as it is.
std::string CsvCell(std::string_view text);

// The text with &, <, >, " and ' written as character references, ready to
// stand inside HTML, where it can neither open markup nor end an attribute.
std::string HtmlEscape(std::string_view text);

} // namespace kroshare
