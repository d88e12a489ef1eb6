/*
 * Turns the text of a notice into a count or a flag, splitting comma text into fields and refusing
 * anything that is not a whole integer in range.
 */
#include "client/shell/uServerNotices.h"

#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroStrings.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace kroshare;

namespace {

std::int64_t StrToInt64(std::string_view text)
{
    std::int64_t value = 0;
    const std::string_view trimmed = Trim(text);
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    // from_chars stops quietly at the first character it cannot use, so the end is compared too:
    // "12x" is refused, not read as 12.
    if (trimmed.empty() || error != std::errc() || end != trimmed.data() + trimmed.size())
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return value;
}

int ToInt(std::int64_t value, std::string_view text)
{
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return static_cast<int>(value);
}

std::string Field(const std::vector<std::string> &fields, std::size_t index)
{
    // A missing field becomes empty text, which StrToInt64 refuses, so short data raises instead
    // of counting as 0.
    return index < fields.size() ? fields[index] : std::string();
}

} // namespace

int AlarmStateCount(std::string_view data)
{
    const std::vector<std::string> fields = ReadCommaText(data);
    const std::string first = Field(fields, 0), second = Field(fields, 1);
    // The sum is made in 64 bits and checked afterwards, so two large counts cannot overflow.
    // "3,4,9" gives 7.
    return ToInt(ToInt(StrToInt64(first), first) + static_cast<std::int64_t>(ToInt(StrToInt64(second), second)), data);
}

int NoticeCount(std::string_view data)
{
    return ToInt(StrToInt64(data), data);
}

bool TransactionWarningShown(std::string_view data)
{
    const std::vector<std::string> fields = ReadCommaText(data);
    // Called only for the check: a malformed number raises even though its value is not used.
    StrToInt64(Field(fields, 0));
    StrToInt64(Field(fields, 1));
    return Field(fields, 2) == "1";
}
