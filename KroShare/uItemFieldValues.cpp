#include "KroShare/uItemFieldValues.h"

#include "KroShare/uKroStrings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>

namespace kroshare {

namespace {

struct TRegistry {
    std::shared_mutex Lock;
    // Guarded by Lock (the entries themselves are not: see
    // TItemFieldValues).
    std::map<std::string, std::unique_ptr<TItemFieldValues>, TTextLess> Entries;
    // Entries created for a key that was registered already: their creators
    // may still configure them, so they live as long as the registered ones.
    std::vector<std::unique_ptr<TItemFieldValues>> Refused;
};

TRegistry &Registry()
{
    static TRegistry registry;
    return registry;
}

// Callers hold the registry's lock.
const TItemFieldValues *FindByClass(const TRegistry &registry, TItemClass itemClass, std::string_view fieldName)
{
    for (TItemClass c = itemClass; c != nullptr; c = c->ItemClassParent()) {
        std::string key = c->ClassName();
        key += '.';
        key += fieldName;
        if (const auto found = registry.Entries.find(key); found != registry.Entries.end())
            return found->second.get();
    }
    return nullptr;
}

std::optional<std::string_view> TrimmedText(const TVariant &value, std::string &buffer)
{
    if (value.Type() == TVariant::TType::Object)
        return std::nullopt;
    buffer = value.AsString();
    return Trim(buffer);
}

// The double whose shortest text is the single's, so that 0.1f shows as 0.1
// and not as the 0.100000001490116 its binary value widens to.
double SingleAsShown(float value)
{
    if (!std::isfinite(value))
        return value;
    std::array<char, 32> buffer;
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    double shown = value;
    std::from_chars(buffer.data(), written.ptr, shown);
    return shown;
}

// ---- Display formats

struct TFloatConversion {
    std::string Prefix;
    std::string Suffix;
    bool LeftAlign = false;
    int Width = 0;
    int Precision = -1; // -1: the conversion's default
    char Letter = 0;    // f, n, e or g
};

[[noreturn]] void InvalidFormat(std::string_view format)
{
    throw EConvertError("Format '" + std::string(format) + "' invalid or incompatible with argument");
}

// Digits at `i`, at most 999; none gives 0.
int ParseNumber(std::string_view format, std::size_t &i)
{
    int value = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
        value = value * 10 + (format[i++] - '0');
        if (value > 999)
            InvalidFormat(format);
    }
    return value;
}

TFloatConversion ParseDisplayFormat(std::string_view format)
{
    TFloatConversion conversion;
    std::string text;
    bool found = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            text += format[i];
            continue;
        }
        if (++i == format.size())
            InvalidFormat(format);
        if (format[i] == '%') {
            text += '%';
            continue;
        }
        if (found)
            InvalidFormat(format);
        if (format[i] == '-') {
            conversion.LeftAlign = true;
            ++i;
        }
        conversion.Width = ParseNumber(format, i);
        if (i < format.size() && format[i] == '.') {
            ++i;
            conversion.Precision = ParseNumber(format, i);
        }
        if (i == format.size())
            InvalidFormat(format);
        const char letter = LowerCase(format.substr(i, 1)).front();
        if (letter != 'f' && letter != 'n' && letter != 'e' && letter != 'g')
            InvalidFormat(format);
        conversion.Letter = letter;
        conversion.Prefix = std::move(text);
        text.clear();
        found = true;
    }
    if (!found)
        InvalidFormat(format);
    conversion.Suffix = std::move(text);
    return conversion;
}

// A finite value as decimal digits d.ddd... times 10^Exponent.
struct TDecimal {
    bool Negative = false;
    std::string Digits;
    int Exponent = 0;

    // The digit of the place 10^power.
    char DigitAt(int power) const
    {
        const int index = Exponent - power;
        return index >= 0 && index < static_cast<int>(Digits.size()) ? Digits[static_cast<std::size_t>(index)] : '0';
    }
};

// 40 significant digits: a double differs from a tie of a rounding to at most
// 18 decimals or 15 significant digits well within them, so exact ties show.
TDecimal ToDecimal(double value)
{
    std::array<char, 64> buffer;
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                       std::chars_format::scientific, 39);
    std::string_view text(buffer.data(), static_cast<std::size_t>(written.ptr - buffer.data()));
    TDecimal decimal;
    decimal.Negative = text.front() == '-';
    if (decimal.Negative)
        text.remove_prefix(1);
    const std::size_t e = text.find('e');
    decimal.Digits = text.substr(0, 1);
    decimal.Digits += text.substr(2, e - 2);
    std::string_view exponent = text.substr(e + 1);
    if (exponent.front() == '+')
        exponent.remove_prefix(1);
    std::from_chars(exponent.data(), exponent.data() + exponent.size(), decimal.Exponent);
    return decimal;
}

// Keeps `count` significant digits, rounding half away from zero as the
// system's formats do (2.5 gives 3, 0.25 gives 0.3).
void Round(TDecimal &decimal, int count)
{
    std::string &digits = decimal.Digits;
    if (count < 0) {
        digits.clear();
    } else if (static_cast<std::size_t>(count) < digits.size()) {
        const bool up = digits[static_cast<std::size_t>(count)] >= '5';
        digits.resize(static_cast<std::size_t>(count));
        if (up) {
            auto i = digits.rbegin();
            for (; i != digits.rend() && *i == '9'; ++i)
                *i = '0';
            if (i != digits.rend()) {
                ++*i;
            } else {
                digits.insert(digits.begin(), '1');
                ++decimal.Exponent;
            }
        }
    }
    // A value that rounds to zero shows no minus sign.
    if (digits.find_first_not_of('0') == std::string::npos)
        decimal.Negative = false;
}

std::string Fixed(double value, int decimals)
{
    TDecimal decimal = ToDecimal(value);
    Round(decimal, decimal.Exponent + 1 + decimals);
    std::string out = decimal.Negative ? "-" : "";
    for (int power = std::max(decimal.Exponent, 0); power >= 0; --power)
        out += decimal.DigitAt(power);
    if (decimals > 0)
        out += '.';
    for (int power = -1; power >= -decimals; --power)
        out += decimal.DigitAt(power);
    return out;
}

std::string Grouped(std::string fixed)
{
    const std::size_t begin = fixed.front() == '-' ? 1 : 0;
    std::size_t end = std::min(fixed.find('.'), fixed.size());
    while (end > begin + 3) {
        end -= 3;
        fixed.insert(end, 1, ',');
    }
    return fixed;
}

std::string Scientific(double value, int significantDigits)
{
    TDecimal decimal = ToDecimal(value);
    Round(decimal, significantDigits);
    if (decimal.Digits.find_first_not_of('0') == std::string::npos)
        decimal.Exponent = 0;
    std::string out = decimal.Negative ? "-" : "";
    out += decimal.DigitAt(decimal.Exponent);
    if (significantDigits > 1)
        out += '.';
    for (int i = 1; i < significantDigits; ++i)
        out += decimal.DigitAt(decimal.Exponent - i);
    out += decimal.Exponent < 0 ? "E-" : "E+";
    const std::string exponent = std::to_string(std::abs(decimal.Exponent));
    out.append(exponent.size() < 3 ? 3 - exponent.size() : 0, '0');
    out += exponent;
    return out;
}

std::string General(double value, int significantDigits)
{
    if (value == 0)
        return "0";
    TDecimal decimal = ToDecimal(value);
    Round(decimal, significantDigits);
    std::string &digits = decimal.Digits;
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string out = decimal.Negative ? "-" : "";
    const int exponent = decimal.Exponent;
    if (exponent < -5 || exponent >= significantDigits) {
        out += digits.front();
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'E';
        out += std::to_string(exponent);
        return out;
    }
    for (int power = std::max(exponent, 0); power >= 0; --power)
        out += decimal.DigitAt(power);
    const int lastPower = exponent - static_cast<int>(digits.size()) + 1;
    if (lastPower < 0)
        out += '.';
    for (int power = -1; power >= lastPower; --power)
        out += decimal.DigitAt(power);
    return out;
}

std::string FormatNumber(const TFloatConversion &conversion, double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    const int precision = conversion.Precision;
    switch (conversion.Letter) {
    case 'f': return Fixed(value, precision < 0 ? 2 : std::min(precision, 18));
    case 'n': return Grouped(Fixed(value, precision < 0 ? 2 : std::min(precision, 18)));
    case 'e': return Scientific(value, precision < 0 ? 15 : std::clamp(precision, 1, 15));
    default: return General(value, precision < 0 ? 15 : std::clamp(precision, 1, 15));
    }
}

} // namespace

std::string FormatDisplayValue(std::string_view displayFormat, double value)
{
    const TFloatConversion conversion = ParseDisplayFormat(displayFormat);
    std::string number = FormatNumber(conversion, value);
    if (number.size() < static_cast<std::size_t>(conversion.Width)) {
        const std::size_t padding = static_cast<std::size_t>(conversion.Width) - number.size();
        number.insert(conversion.LeftAlign ? number.size() : 0, padding, ' ');
    }
    return conversion.Prefix + number + conversion.Suffix;
}

TItemFieldValues::TItemFieldValues(TCreateKey, std::string itemField, std::string displayFormat, int displayType)
    : FItemField(std::move(itemField)), FDisplayType(displayType), FDisplayFormat(std::move(displayFormat))
{
}

void TItemFieldValues::AddItem(TVariant value, TVariant displayData)
{
    FItems.push_back({std::move(value), std::move(displayData)});
}

TVariant TItemFieldValues::FindDisplayData(const TVariant &value) const
{
    std::string valueBuffer;
    const auto valueText = TrimmedText(value, valueBuffer);
    if (!valueText)
        return value;
    std::string itemBuffer;
    for (const TItemFieldValue &item : FItems)
        if (TrimmedText(item.FValue, itemBuffer) == valueText)
            return item.FDisplayData;
    return value;
}

TItemFieldValues &ItemFieldValues(std::string_view key, int displayType)
{
    return ItemFieldValues(key, {}, displayType);
}

TItemFieldValues &ItemFieldValues(std::string_view key, std::string_view displayFormat, int displayType)
{
    if (!displayFormat.empty())
        ParseDisplayFormat(displayFormat);
    auto entry = std::make_unique<TItemFieldValues>(TItemFieldValues::TCreateKey{}, UpperCase(key),
                                                    std::string(displayFormat), displayType);
    TItemFieldValues &created = *entry;
    TRegistry &registry = Registry();
    const std::unique_lock lock(registry.Lock);
    if (!registry.Entries.try_emplace(created.ItemField(), std::move(entry)).second)
        registry.Refused.push_back(std::move(entry));
    return created;
}

void FreeItemFieldValues()
{
    TRegistry &registry = Registry();
    const std::unique_lock lock(registry.Lock);
    registry.Entries.clear();
    registry.Refused.clear();
}

const TItemFieldValues *GetItemFieldbyClass(TItemClass itemClass, std::string_view fieldName)
{
    TRegistry &registry = Registry();
    const std::shared_lock lock(registry.Lock);
    return FindByClass(registry, itemClass, fieldName);
}

const TItemFieldValues *GetItemField(const TItem &item, std::string_view fieldName)
{
    return GetItemFieldbyClass(item.ItemClass(), fieldName);
}

int GetDisplayType(const TItem &item, std::string_view fieldName, int defaultType)
{
    const TItemFieldValues *entry = GetItemField(item, fieldName);
    return entry != nullptr && entry->DisplayType() != 0 ? entry->DisplayType() : defaultType;
}

TVariant GetDisplayData(const TItem &item, std::string_view fieldName, const TVariant &value)
{
    const TItemFieldValues *entry = GetItemField(item, fieldName);
    if (entry == nullptr)
        return value;
    TVariant result = entry->FindDisplayData(value);
    if (entry->DisplayFormat().empty())
        return result;
    switch (result.Type()) {
    case TVariant::TType::Single: return FormatDisplayValue(entry->DisplayFormat(), SingleAsShown(result.AsSingle()));
    case TVariant::TType::Double: return FormatDisplayValue(entry->DisplayFormat(), result.AsDouble());
    default: return result;
    }
}

} // namespace kroshare
