/*
 * Sorts data blocks by mode letter, as a real-time test and as a display text.
 */
#include "client/foundation/uDataHeaderMode.h"

bool IsMemoryRealTime(std::string_view mode)
{
    // The empty test comes first, since front() on an empty view is undefined.
    return !mode.empty() && std::string_view("ABEF").find(mode.front()) != std::string_view::npos;
}

std::string DataHeaderModeToString(char letter)
{
    switch (letter) {
    case 'A':
        return "Charging";
    case 'B':
    case 'C':
        return "Charge";
    case 'D':
    case 'F':
        return "Discharge";
    case 'E':
        return "Discharging";
    case 'Z':
        return "NULL";
    default:
        return "Undefined Header mode";
    }
}
