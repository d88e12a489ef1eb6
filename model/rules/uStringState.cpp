/*
 * Judges a string's voltage, current and temperature separately against its limits. Each check
 * first rejects a value that is no reading; voltage and current then choose their limits by the
 * exact, case-sensitive Mode text. A limit that is not set cannot fail a reading, because both
 * comparisons test the limit first.
 */
#include "model/rules/uStringState.h"

#include "model/rules/uMeasurementCodeConv.h"

namespace model {

namespace {

// With a lower limit of 2.5, a value of 2.49995 still passes (0.00005 short), while 2.4998 fails
// (0.0002 short).
constexpr double Tolerance = 0.0001;

bool IsBelow(double value, double limit)
{
    return IsMeasValid(limit) && limit - value > Tolerance;
}

bool IsAbove(double value, double limit)
{
    return IsMeasValid(limit) && value - limit > Tolerance;
}

// An unset limit leaves the band open on its side.
bool IsWithin(double value, double low, double high)
{
    return !IsBelow(value, low) && !IsAbove(value, high);
}

} // namespace

bool CheckStringVoltageReadings(const TStringRTData &realTime, const TStringLimit &limits)
{
    const double voltage = realTime.GetVoltage();
    // Tested before the mode, so a code is unhealthy even in a mode that has no limits.
    if (IsMeasSpecialCode(voltage))
        return false;
    const std::string &mode = realTime.GetMode();
    if (mode == "Float")
        return IsWithin(voltage, limits.GetVoltageMinFloat(), limits.GetVoltageMaxFloat());
    if (mode == "Charge")
        return IsWithin(voltage, limits.GetVoltageMinCharge(), limits.GetVoltageMaxCharge());
    if (mode == "Discharge")
        return IsWithin(voltage, limits.GetVoltageMinDischarge(), limits.GetVoltageMaxDischarge());
    return true;
}

bool CheckStringCurrentReadings(const TStringRTData &realTime, const TStringLimit &limits)
{
    const double current = realTime.GetCurrent();
    if (IsMeasSpecialCode(current))
        return false;
    const std::string &mode = realTime.GetMode();
    if (mode == "Float" || mode == "Idle")
        return !IsAbove(current, limits.GetCurrentMaxFloat());
    if (mode == "Charge")
        return !IsAbove(current, limits.GetCurrentMaxCharge());
    // Checked from below: with a limit of -50, a current of -60 fails and -40 passes.
    if (mode == "Discharge")
        return !IsBelow(current, limits.GetCurrentMinDischarge());
    return true;
}

bool CheckStringTemperatureReadings(const TStringRTData &realTime, const TStringLimit &limits)
{
    const double temperature = realTime.GetTemperature();
    return IsTemperatureValid(temperature) && IsWithin(temperature, limits.GetTempMin(), limits.GetTempMax());
}

} // namespace model
