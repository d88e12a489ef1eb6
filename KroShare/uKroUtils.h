#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace kroshare {

// Numbers as text. "." is the decimal separator whatever the process locale,
// so settings files, wire texts and log lines read the same everywhere.

// General format with up to 15 significant digits: fixed notation from
// 0.00001 up to 15 integer digits, otherwise scientific ("1.5E-6", "1E20").
std::string KroFloatToStr(double value);
// The same layout with the fewest significant digits (up to 17) that read
// back as exactly the value, for texts that carry values between programs:
// 0.1 gives "0.1", 1.0 / 3 "0.3333333333333333", DBL_MAX
// "1.7976931348623157E308". Not a number and the infinities give "NAN",
// "INF" and "-INF" as there.
std::string KroFloatToExactStr(double value);
// The same with the 7 significant digits a single holds (0.1f gives "0.1").
std::string KroSingleToStr(float value);

// The inverse of KroFloatToStr. Surrounding blanks are ignored; anything else
// that is not a number raises EConvertError.
double KroStrToFloat(std::string_view text);

std::string IntToStr(int value);

// A finite value rounded to decimal digits: the value is 0.<Digits> times
// 10^Exponent, so Exponent counts the integer digits. No digits: zero.
struct TDecimal {
    bool Negative = false;
    std::string Digits;
    int Exponent = 0;
};

// Rounds half away from zero to at most `significant` digits and at most
// `decimals` digits after the point. It starts from the shortest text that
// reads back as the value, so 0.15 rounds to 0.2 as a reader expects.
TDecimal RoundDecimal(double value, int significant, int decimals);

// How FixedText lays a rounded value out.
struct TFixedLayout {
    int MinIntegerDigits = 1;
    bool Thousands = false;
    int MinDecimals = 0;
    int MaxDecimals = 0;
};

// A rounded value in fixed notation; decimals beyond its digits show as
// zeros up to MinDecimals.
std::string FixedText(const TDecimal &decimal, const TFixedLayout &layout);
// "1.234568E7".
std::string ExponentText(const TDecimal &decimal);

// A 32-bit integer in decimal: an optional sign and digits, nothing else.
bool TryStrToInt(std::string_view text, int &value);
int StrToIntDef(std::string_view text, int defaultValue);

// A text starting with a digit is true when its integer value is not 0;
// "Yes"/"True" and "No"/"False" (any case) are true and false; anything else
// gives the default.
bool BoolFromString(std::string_view text, bool defaultValue);

// The strict form for settings: "Yes"/"True" and "No"/"False" (any case) or
// a 32-bit integer, non-zero meaning true. Anything else, the empty text
// included, raises EConvertError.
bool StrToBool(std::string_view text);

// Bits 0-15 of a register word; other bit numbers count as not set and
// leave the word unchanged.
bool IsBitSet(std::uint16_t word, int bit);
std::uint16_t SetBit(std::uint16_t word, int bit);

// The IEEE single whose upper 16 bits are `high` and lower 16 bits `low`,
// as the R330x controllers send floats in two registers.
float R330XWordsToFloat(std::uint16_t high, std::uint16_t low);

// The text with each character that a file name must not hold
// (?[]/\=+<>:;",*|^) replaced by `by`.
std::string Replace(std::string_view text, std::string_view by);

// low <= value <= high.
template <typename T>
constexpr bool ValueInRange(T value, std::type_identity_t<T> low, std::type_identity_t<T> high)
{
    return low <= value && value <= high;
}

} // namespace kroshare
