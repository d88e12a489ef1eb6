#pragma once

#include "KroShare/uKroDateTime.h"
#include "server/settings/uServerNamespace.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// Encodings of values in R3300 registers. Texts in registers are
// Windows-1252 bytes, two to a register, the first in the high byte; here
// they are UTF-8.
namespace R3300Utils {

// size / 2 registers holding the text, zero-filled; a text of odd length is
// closed with one NUL first. A text that does not fit raises ERangeError.
std::vector<std::uint16_t> StringToR3300Regs(std::string_view text, std::size_t size);

// Two characters per register; NULs stay in the text, so callers trim it.
std::string R3300RegsToString(std::span<const std::uint16_t> regs);

// The single of a float field of a register record, whose first register
// sits in the low half of `bits`: the halves swapped, so the first register
// is the high half of the float, as the controller sends it.
float ConvertFloatOrder(std::uint32_t bits);

// The four-register date-time: minutes (high byte) and seconds, hours, month
// - 1 (high byte) and day - 1, years since 1900. Fewer than 4 registers give
// 0. Strict: an impossible field raises EConvertError, and so does a year
// past the date type's range ("Invalid Date Time:" and the value).
TDateTime R3300RegsToDateTime(std::span<const std::uint16_t> regs);

// The wire text of the frame that acknowledges a controller's notification.
std::string R3300NotifyAck();

// A version word: major in bits 15-12, minor in bits 11-8, build in bits 7-0.
constexpr int VersionMajor(std::uint16_t word) { return word >> 12; }
constexpr int VersionMinor(std::uint16_t word) { return word >> 8 & 0x0F; }
constexpr int VersionBuild(std::uint16_t word) { return word & 0xFF; }

// Item k (from 1) of a register block used as a bit set (alarm states,
// clear-alarm masks, digital inputs) is bit (k-1) mod 16 of register
// (k-1) div 16. An item outside the block raises ERangeError.
bool IsBitSetItem(std::span<const std::uint16_t> block, int item);
void SetBitSetItem(std::span<std::uint16_t> block, int item);

} // namespace R3300Utils

} // namespace server
