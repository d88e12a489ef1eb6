#pragma once

#include <QColor>

#include <cstdint>

// Colour values as the report modules give them: red in the low byte, then
// green, then blue (5790043 is red 91, green 89, blue 88).

// The grey of the report tables' texts.
inline constexpr std::int32_t ReportTextColorValue = 5790043;
// The highlights of readings in alarm and in warning.
inline constexpr std::int32_t ReportAlarmColorValue = 3886057;   // red 233, green 75, blue 59
inline constexpr std::int32_t ReportWarningColorValue = 1881855; // red 255, green 182, blue 28

QColor ReportColor(std::int32_t value);
