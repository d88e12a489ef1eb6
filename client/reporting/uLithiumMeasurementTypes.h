#pragma once

// The measurement types of a lithium string's table, CSV file and report:
// its blocks' readings and its modules' of eight blocks each.
namespace lithiumtypes {

inline constexpr int BlockVoltage = 1;
inline constexpr int BlockTemperature = 7;
inline constexpr int ModuleVoltage = 68;
inline constexpr int ModuleSenseDiff = 70;
inline constexpr int ModuleVoltageVariation = 71;
inline constexpr int ModuleTemperatureVariation = 72;
inline constexpr int ModuleSumVoltage = 73;

inline constexpr int BlocksPerModule = 8;

} // namespace lithiumtypes
