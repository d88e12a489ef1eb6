#pragma once

#include <QColor>

#include <cstdint>

// Colour values as the report modules give them: red in the low byte, then
// green, then blue (5790043 is red 91, green 89, blue 88).

// The grey of the report tables' texts.
inline constexpr std::int32_t ReportTextColorValue = 5790043;

QColor ReportColor(std::int32_t value);
