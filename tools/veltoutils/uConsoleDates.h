#pragma once

#include "KroShare/uKroDateTime.h"

#include <optional>
#include <string>
#include <string_view>

using namespace kroshare;

namespace veltoutils {

// Dates shown to and typed by support staff follow the short date form of
// the process locale (LC_TIME), as every date the system shows to people.

// The value's day in the short date form.
std::string ShortDate(TDateTime value);
// Midnight of the day the text names in the short date form; none when it
// names no day in that form.
std::optional<TDateTime> ParseShortDate(std::string_view text);

} // namespace veltoutils
