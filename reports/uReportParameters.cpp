/*
 * Reads the parameters of a report from the "Report" section of an ini file and converts text
 * values strictly. ParameterDateTime takes day/month/year with an optional time, moving one index
 * through the text with ReadNumber and Expect, and reports what it cannot read as EConvertError.
 * StrictBoolFromString and FileNamePart work on their own.
 */
#include "reports/uReportParameters.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroUtils.h"

#include <charconv>

using namespace kroshare;

namespace reports {

namespace {

constexpr const char *Section = "Report";

// Reads 1 to maxDigits digits at `at`, advancing it.
bool ReadNumber(std::string_view text, std::size_t &at, std::size_t maxDigits, int &value)
{
    // Stops at maxDigits even if more digits follow: "123/" with a limit of 2 gives 12 and leaves
    // the index on the 3, where the caller's check for '/' fails.
    std::size_t end = at;
    while (end < text.size() && end - at < maxDigits && text[end] >= '0' && text[end] <= '9')
        ++end;
    if (end == at)
        return false;
    std::from_chars(text.data() + at, text.data() + end, value);
    at = end;
    return true;
}

bool Expect(std::string_view text, std::size_t &at, char c)
{
    if (at >= text.size() || text[at] != c)
        return false;
    ++at;
    return true;
}

} // namespace

TDateTime ParameterDateTime(std::string_view text)
{
    const std::string_view value = Trim(text);
    const auto invalid = [&] { return EConvertError("'" + std::string(text) + "' is not a valid date and time"); };
    std::size_t at = 0;
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (!ReadNumber(value, at, 2, day) || !Expect(value, at, '/') || !ReadNumber(value, at, 2, month) ||
        !Expect(value, at, '/') || !ReadNumber(value, at, 4, year))
        throw invalid();
    if (at < value.size()) {
        if (!Expect(value, at, ' '))
            throw invalid();
        while (at < value.size() && value[at] == ' ')
            ++at;
        // After the date and a space, hour and minute are required and seconds optional: "1/2/2024
        // 9:05" is read, "1/2/2024 9" throws.
        if (!ReadNumber(value, at, 2, hour) || !Expect(value, at, ':') || !ReadNumber(value, at, 2, minute))
            throw invalid();
        if (at < value.size() && (!Expect(value, at, ':') || !ReadNumber(value, at, 2, second)))
            throw invalid();
        if (at != value.size())
            throw invalid();
    }
    // Only digit counts were checked so far. An error about the values themselves is replaced by
    // one that quotes the caller's whole text.
    try {
        return EncodeDateTime(year, month, day, hour, minute, second, 0);
    } catch (const EConvertError &) {
        throw invalid();
    }
}

bool StrictBoolFromString(std::string_view text)
{
    const std::string_view value = Trim(text);
    if (SameText(value, "TRUE"))
        return true;
    if (SameText(value, "FALSE"))
        return false;
    int number = 0;
    // Numbers count as well, zero as false and others as true, so "2" gives true.
    if (TryStrToInt(value, number))
        return number != 0;
    throw EConvertError("'" + std::string(text) + "' is not a valid boolean value");
}

std::string FileNamePart(std::string_view text)
{
    std::string name(text);
    // Replaced one for one, so the length stays the same: "A/B:1" becomes "A B 1".
    for (char &c : name)
        if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos)
            c = ' ';
    return name;
}

TReportParameters ReadReportParameters(const TIniFile &parameters, TDateTime now, std::string_view format)
{
    TReportParameters result;
    // A missing Start reads as its default, which is no date.
    result.Start = ParameterDateTime(parameters.ReadString(Section, "Start", ""));
    const std::string end = parameters.ReadString(Section, "End", "");
    // Empty text must not reach ParameterDateTime, which throws on it, so an absent or empty End
    // becomes now.
    result.End = end.empty() ? now : ParameterDateTime(end);
    result.R3300ID = parameters.ReadInteger(Section, "R3300", 0);
    result.AutoShow = parameters.ReadInteger(Section, "Auto Show", 0) != 0;
    result.Format = parameters.ReadString(Section, "Format", std::string(format));
    result.TestNote = parameters.ReadString(Section, "TestNote", "");
    return result;
}

} // namespace reports
