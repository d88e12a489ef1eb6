#pragma once

#include <string>
#include <string_view>

// The mode of a downloaded data block (a data header's Mode) is a text whose
// first letter tells the kind of block; the measurement graph labels its
// data streams by it.

// True for a block recorded as it happened: the mode starts with "A", "B",
// "E" or "F" (upper case only).
bool IsMemoryRealTime(std::string_view mode);

// The kind of block a mode letter names: "Charging" (A), "Charge" (B, C),
// "Discharge" (D, F), "Discharging" (E), "NULL" (Z), else
// "Undefined Header mode".
std::string DataHeaderModeToString(char letter);
