#pragma once

#include <string>
#include <string_view>

// "ºF" for the unit "f", else "ºC"; the sign is U+00BA, which the display
// texts have always used, not the degree sign.
std::string GetTemperatureSymbol(std::string_view unit);
// The symbol of the settings' TEMPERATURE_UNIT (lower-cased when read).
std::string GetTemperatureSymbol();
