#pragma once

#include "KroShare/uKroDateTime.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>
#include <span>

namespace server {

// The R3300's four-register date-time as the clock and the alarm details use
// it: minutes (high byte) and seconds, hours, month - 1 (high byte) and
// day - 1, years since 1900.
namespace CvR3300Lib {

// Writes the value, milliseconds dropped, into the first four registers.
// False when there are fewer than four or the value has no date the
// registers can hold (before 1900 or past 9999, or no number at all).
bool DateTimeToR3300Regs(std::span<std::uint16_t> regs, TDateTime value);

// Lenient: never raises. A field out of range reads as its first value
// (year 1, January, day 1, 0 hours, minutes or seconds); fewer than four
// registers, or a day the month does not have, give 0.
TDateTime R3300RegsToDateTime(std::span<const std::uint16_t> regs);

} // namespace CvR3300Lib

} // namespace server
