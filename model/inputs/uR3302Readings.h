#pragma once

#include <string_view>

#include "model/uModelNamespace.h"

namespace model {

// Readings as an R3302 writes them in its documents, for the server's
// readers and the client's alarm cache alike.

// False for the texts that carry no reading: empty, "nan", "inf", "-inf",
// "null", "(null)" (any case).
bool R3302IsValidMeasurement(std::string_view text);
// The number, or -1000000 for a text that carries no reading or does not
// parse; surrounding blanks are ignored.
int R3302StringToInt(std::string_view text);
// "." as the decimal separator whatever the locale; -1000000 also for a
// value outside (-1e9, 1e9). The float form is rounded to a single.
float R3302StringToFloat(std::string_view text);
double R3302StringToDouble(std::string_view text);

} // namespace model
