/*
 * Reads the report's settings one key at a time, each with a fallback, so an absent key still
 * leaves a usable value.
 */
#include "reports/tembrook/uTembrookParameters.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKroUtils.h"

#include <string_view>

using namespace kroshare;

namespace reports {

namespace {

constexpr const char *Section = "Tembrook";

bool ReadFlag(const TIniFile &parameters, std::string_view key, const char *defaultText)
{
    // The fallback text goes through the same parser as a stored one. An absent "FilterDischarge"
    // therefore turns the filter on, while an unreadable text turns it off.
    return BoolFromString(parameters.ReadString(Section, key, defaultText), false);
}

} // namespace

TTembrookParameters ReadTembrookParameters(const TIniFile &parameters)
{
    // The fallbacks below repeat the member initialisers of TTembrookParameters, so change both
    // together.
    TTembrookParameters result;
    result.ShowMonoblockDetail = ReadFlag(parameters, "MBDetail", "0");
    result.MBStrings = parameters.ReadString(Section, "MBStrings", "1");
    result.ShowAlarms = ReadFlag(parameters, "AlarmDetail", "0");
    result.FilterDischarges = ReadFlag(parameters, "FilterDischarge", "1");
    result.TotalHistory = ReadFlag(parameters, "TotalHistory", "0");
    result.RawDataFormat = ReadFlag(parameters, "RawDataFormat", "0");
    result.MinMaxRawData = ReadFlag(parameters, "MinMaxRawData", "0");
    result.Fahrenheit = parameters.ReadInteger(Section, "Temperature type", 0) != 0;
    result.BaselineLimit1 = parameters.ReadInteger(Section, "Limit1", 30);
    result.BaselineLimit2 = parameters.ReadInteger(Section, "Limit2", 50);
    return result;
}

} // namespace reports
