#pragma once

#include "KroShare/uKroExceptions.h"

#include <string>
#include <string_view>
#include <vector>

using namespace kroshare;

// A character after a closing quote that is not a field's end.
KRO_DECLARE_EXCEPTION(EParsingString, Exception);
// A quoted field that the line does not close.
KRO_DECLARE_EXCEPTION(EQuoteEnd, Exception);

// Replaces `strings` with the fields of one CSV line. Fields may be quoted,
// with inner quotes doubled; blanks are kept. An empty last field (a line
// ending in "," or in "") is not returned, so "a,b," gives two fields.
// Raises EParsingString or EQuoteEnd, "Error parsing CSV string", for a
// malformed line.
void ExtractCSVFields(std::string_view line, std::vector<std::string> &strings);

// One CSV line: every value in double quotes with inner quotes doubled, each
// followed by a comma (so the line ends with one); carriage returns removed.
std::string StringArrayToCSV(const std::vector<std::string> &values);
