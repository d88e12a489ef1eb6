#include "reports/falwick/uFalwickParameters.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroUtils.h"

#include <charconv>

using namespace kroshare;

namespace reports {

namespace {

constexpr const char *Section = "Falwick";

bool ReadBoolText(const TIniFile &parameters, std::string_view key)
{
    return BoolFromString(parameters.ReadString(Section, key, "0"), false);
}

// Thousandths as a value; see ReadFalwickParameters.
double ReadLimit(const TIniFile &parameters, std::string_view key)
{
    const std::string text = parameters.ReadString(Section, key, "");
    if (Trim(text).empty())
        return 0;
    int thousandths = 0;
    if (!TryStrToInt(Trim(text), thousandths))
        return UnreadableLimit;
    return thousandths / 1000.0;
}

double ReadFloat(const TIniFile &parameters, std::string_view key, double defaultValue)
{
    const std::string text = parameters.ReadString(Section, key, "");
    const std::string_view value = Trim(text);
    double result = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), result);
    if (value.empty() || error != std::errc() || end != value.data() + value.size())
        return defaultValue;
    return result;
}

// One or two digits at `at`, at most `max`.
bool ReadPart(std::string_view text, std::size_t &at, int max, int &value)
{
    std::size_t end = at;
    while (end < text.size() && end - at < 2 && text[end] >= '0' && text[end] <= '9')
        ++end;
    if (end == at)
        return false;
    std::from_chars(text.data() + at, text.data() + end, value);
    at = end;
    return value <= max;
}

} // namespace

bool TryDurationText(std::string_view text, TDateTime &duration)
{
    const std::string_view value = Trim(text);
    std::size_t at = 0;
    int hours = 0, minutes = 0, seconds = 0;
    if (!ReadPart(value, at, 23, hours) || at >= value.size() || value[at++] != ':' ||
        !ReadPart(value, at, 59, minutes))
        return false;
    if (at < value.size() && (value[at++] != ':' || !ReadPart(value, at, 59, seconds)))
        return false;
    if (at != value.size())
        return false;
    duration = TDateTime((hours * 3600.0 + minutes * 60.0 + seconds) / 86400.0);
    return true;
}

TFalwickParameters ReadFalwickParameters(const TIniFile &parameters)
{
    TFalwickParameters result;
    result.RawDataFormat = ReadBoolText(parameters, "RawDataFormat");
    result.MBStrings = parameters.ReadString(Section, "MBStrings", "1");
    result.UseReportingDuration =
        TryDurationText(parameters.ReadString(Section, "ReportingDuration", "Maximum"), result.ReportingDuration);
    if (!result.UseReportingDuration)
        result.ReportingDuration = TDateTime(0);
    result.Fahrenheit = parameters.ReadInteger(Section, "Temperature type", 0) != 0;
    result.PreDataMBStart = parameters.ReadInteger(Section, "PreDataMBStart", -1);
    result.PreDataMBEnd = parameters.ReadInteger(Section, "PreDataMBEnd", -1);
    result.PreDataFile = parameters.ReadString(Section, "PreDischargeData", "");
    result.AutoScale = ReadBoolText(parameters, "AutoScale");
    result.UserLimitsEnabled = ReadBoolText(parameters, "Limits enabled");
    result.AutomaticDuration = ReadBoolText(parameters, "AutomaticDuration");
    result.DurationStart = parameters.ReadInteger(Section, "StartTime", 0);
    result.DurationEnd = parameters.ReadInteger(Section, "EndTime", 0);
    result.UseCustomThreshold = ReadBoolText(parameters, "UseCustomThreshold");
    result.CustomThreshold = ReadFloat(parameters, "CustomThreshold", 0);

    TFalwickLimits &limits = result.Limits;
    limits.MBVoltageMin = ReadLimit(parameters, "MB Voltage Min");
    limits.MBTempMax = ReadLimit(parameters, "MB Temperature Max");
    limits.StrVoltageMin = ReadLimit(parameters, "String Voltage Min");
    limits.StrCurrentMax = ReadLimit(parameters, "String Current Max");
    limits.AmbTempMin = ReadLimit(parameters, "Ambient Temperature Min");
    limits.AmbTempMax = ReadLimit(parameters, "Ambient Temperature Max");
    const bool anyUnset = limits.MBVoltageMin == UnreadableLimit || limits.MBTempMax == UnreadableLimit ||
                          limits.StrVoltageMin == UnreadableLimit || limits.StrCurrentMax == UnreadableLimit ||
                          limits.AmbTempMin == UnreadableLimit || limits.AmbTempMax == UnreadableLimit;
    if (anyUnset)
        result.UserLimitsEnabled = false;
    else if (limits.StrCurrentMax > 0)
        limits.StrCurrentMax = -limits.StrCurrentMax;
    return result;
}

} // namespace reports
