#include "KroShare/uKroUtils.h"

#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroStrings.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <system_error>

namespace kroshare {

namespace {

// General format with the given number of significant digits: fixed notation
// for magnitudes from 0.00001 below that many integer digits, otherwise
// scientific with "E". With `shortest` the digits are the fewest that read
// back as the value (up to 17) instead of the value rounded to that many.
std::string FloatToText(double value, int significantDigits, bool shortest = false)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    if (value == 0)
        return "0";

    // "[-]d.ddd…e[+-]xx", or "[-]de[+-]xx" for a single digit.
    std::array<char, 40> buffer;
    const auto result =
        shortest ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific)
                 : std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific,
                                 significantDigits - 1);
    std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    const bool negative = text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    const auto e = text.find('e');
    std::string digits(1, text.front());
    if (e > 1)
        digits += text.substr(2, e - 2);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string_view exponentText = text.substr(e + 1);
    if (exponentText.front() == '+')
        exponentText.remove_prefix(1);
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);

    std::string out = negative ? "-" : "";
    if (exponent >= -5 && exponent < significantDigits) {
        if (exponent < 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        } else {
            const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= integerDigits) {
                out += digits;
                out.append(integerDigits - digits.size(), '0');
            } else {
                out += digits.substr(0, integerDigits);
                out += '.';
                out += digits.substr(integerDigits);
            }
        }
    } else {
        out += digits.front();
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'E';
        out += IntToStr(exponent);
    }
    return out;
}

} // namespace

std::string KroFloatToStr(double value)
{
    return FloatToText(value, 15);
}

std::string KroFloatToExactStr(double value)
{
    return FloatToText(value, 15, true);
}

std::string KroSingleToStr(float value)
{
    return FloatToText(value, 7);
}

double KroStrToFloat(std::string_view text)
{
    std::string_view number = Trim(text);
    // from_chars takes no "+"; a second sign after it stays an error.
    if (number.size() > 1 && number.front() == '+' && number[1] != '-' && number[1] != '+')
        number.remove_prefix(1);
    double value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (number.empty() || result.ec != std::errc() || result.ptr != number.data() + number.size())
        throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
    return value;
}

std::string IntToStr(int value)
{
    std::array<char, 12> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

bool TryStrToInt(std::string_view text, int &value)
{
    if (text.size() > 1 && text.front() == '+' && text[1] != '-')
        text.remove_prefix(1);
    int parsed = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
        return false;
    value = parsed;
    return true;
}

int StrToIntDef(std::string_view text, int defaultValue)
{
    int value = 0;
    return TryStrToInt(text, value) ? value : defaultValue;
}

bool BoolFromString(std::string_view text, bool defaultValue)
{
    if (text.empty())
        return defaultValue;
    if (std::isdigit(static_cast<unsigned char>(text.front()))) {
        int value = 0;
        return TryStrToInt(text, value) ? value != 0 : defaultValue;
    }
    if (SameText(text, "yes") || SameText(text, "true"))
        return true;
    if (SameText(text, "no") || SameText(text, "false"))
        return false;
    return defaultValue;
}

bool StrToBool(std::string_view text)
{
    int number = 0;
    if (TryStrToInt(text, number))
        return number != 0;
    if (SameText(text, "yes") || SameText(text, "true"))
        return true;
    if (SameText(text, "no") || SameText(text, "false"))
        return false;
    throw EConvertError("'" + std::string(text) + "' is not a valid boolean value");
}

bool IsBitSet(std::uint16_t word, int bit)
{
    return ValueInRange(bit, 0, 15) && (word >> bit & 1u) != 0;
}

std::uint16_t SetBit(std::uint16_t word, int bit)
{
    return ValueInRange(bit, 0, 15) ? static_cast<std::uint16_t>(word | 1u << bit) : word;
}

float R330XWordsToFloat(std::uint16_t high, std::uint16_t low)
{
    return std::bit_cast<float>(static_cast<std::uint32_t>(high) << 16 | low);
}

std::string Replace(std::string_view text, std::string_view by)
{
    static constexpr std::string_view Unsafe = "?[]/\\=+<>:;\",*|^";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (Unsafe.find(c) != std::string_view::npos)
            out += by;
        else
            out += c;
    }
    return out;
}

TDecimal RoundDecimal(double value, int significant, int decimals)
{
    std::array<char, 32> buffer;
    const auto written =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific).ptr;
    std::string_view text(buffer.data(), static_cast<std::size_t>(written - buffer.data()));

    TDecimal decimal;
    if (text.front() == '-') {
        decimal.Negative = true;
        text.remove_prefix(1);
    }
    const auto e = text.find('e');
    for (char c : text.substr(0, e))
        if (c != '.')
            decimal.Digits += c;
    std::string_view exponentText = text.substr(e + 1);
    if (exponentText.front() == '+')
        exponentText.remove_prefix(1);
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    decimal.Exponent = exponent + 1;

    const int keep = std::min(significant, decimal.Exponent + decimals);
    if (static_cast<int>(decimal.Digits.size()) > keep) {
        const bool up = keep >= 0 && decimal.Digits[static_cast<std::size_t>(keep)] >= '5';
        decimal.Digits.resize(static_cast<std::size_t>(std::max(keep, 0)));
        if (up) {
            auto digit = decimal.Digits.rbegin();
            while (digit != decimal.Digits.rend() && *digit == '9')
                *digit++ = '0';
            if (digit == decimal.Digits.rend()) {
                decimal.Digits.insert(decimal.Digits.begin(), '1');
                ++decimal.Exponent;
            } else {
                ++*digit;
            }
        }
    }
    while (!decimal.Digits.empty() && decimal.Digits.back() == '0')
        decimal.Digits.pop_back();
    if (decimal.Digits.empty())
        decimal = {};
    return decimal;
}

std::string FixedText(const TDecimal &decimal, const TFixedLayout &layout)
{
    const int count = static_cast<int>(decimal.Digits.size());
    const auto digitAt = [&](int index) {
        return index >= 0 && index < count ? decimal.Digits[static_cast<std::size_t>(index)] : '0';
    };

    std::string integer;
    for (int index = 0; index < decimal.Exponent; ++index)
        integer += digitAt(index);
    if (static_cast<int>(integer.size()) < layout.MinIntegerDigits)
        integer.insert(0, static_cast<std::size_t>(layout.MinIntegerDigits) - integer.size(), '0');
    if (layout.Thousands)
        for (int position = static_cast<int>(integer.size()) - 3; position > 0; position -= 3)
            integer.insert(static_cast<std::size_t>(position), 1, ',');

    const int shown = std::clamp(count - decimal.Exponent, layout.MinDecimals, layout.MaxDecimals);
    std::string text = decimal.Negative ? "-" : "";
    text += integer;
    if (shown > 0) {
        text += '.';
        for (int index = 0; index < shown; ++index)
            text += digitAt(decimal.Exponent + index);
    }
    return text;
}

std::string ExponentText(const TDecimal &decimal)
{
    std::string text = decimal.Negative ? "-" : "";
    text += decimal.Digits.front();
    if (decimal.Digits.size() > 1) {
        text += '.';
        text += decimal.Digits.substr(1);
    }
    text += 'E';
    text += IntToStr(decimal.Exponent - 1);
    return text;
}

} // namespace kroshare
