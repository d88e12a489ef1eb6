/*
 * Turns reading texts into numbers, giving NoMeasurementValue for whatever cannot be used. Both
 * parsers ask R3302IsValidMeasurement first and convert only what passes; the float form takes the
 * double form's result.
 */
#include "model/inputs/uR3302Readings.h"

#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroUtils.h"
#include "model/inputs/uMeasurementBasics.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace model {

bool R3302IsValidMeasurement(std::string_view text)
{
    static constexpr std::string_view NoReading[] = {"nan", "inf", "-inf", "null", "(null)"};
    if (text.empty())
        return false;
    // The list is lower case and the match covers the whole text, so "NaN" is caught only after
    // folding.
    const std::string lower = LowerCase(text);
    return std::find(std::begin(NoReading), std::end(NoReading), lower) == std::end(NoReading);
}

int R3302StringToInt(std::string_view text)
{
    int value = 0;
    if (!R3302IsValidMeasurement(text) || !TryStrToInt(Trim(text), value))
        return static_cast<int>(NoMeasurementValue);
    return value;
}

double R3302StringToDouble(std::string_view text)
{
    // Beyond any reading; NaN fails the test as well.
    constexpr double Limit = 1e9;
    if (!R3302IsValidMeasurement(text))
        return NoMeasurementValue;
    double value = 0;
    try {
        value = KroStrToFloat(text);
    } catch (const EConvertError &) {
        return NoMeasurementValue;
    }
    return value > -Limit && value < Limit ? value : NoMeasurementValue;
}

float R3302StringToFloat(std::string_view text)
{
    // The no-reading value -1000000 is exact in a single, so it survives the narrowing; 16777217
    // would become 16777216.
    return static_cast<float>(R3302StringToDouble(text));
}

} // namespace model
