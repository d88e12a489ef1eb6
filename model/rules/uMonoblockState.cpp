/*
 * Judges a monoblock's latest readings against its limits. Each reading check settles the special
 * codes first, then hands the value to one shared range test that ignores any limit which is not a
 * reading. The status check stands apart and yields a text as well. Nothing is kept between calls.
 */
#include "model/rules/uMonoblockState.h"

#include "model/rules/uMeasurementCodeConv.h"

namespace model {

namespace {

constexpr double VoltageTolerance = 0.0001;
constexpr double OhmicTolerance = 0.1;
constexpr double PostTempTolerance = 0.01;

// The two codes an ohmic value carries where it is not measured at all.
constexpr double OhmicNotMeasuredOldModule = -1000504;
constexpr double OhmicNotMeasured = -1000508;

bool IsWithin(double value, double low, double high, double tolerance)
{
    // The gap must exceed the tolerance: with a low limit of 2.0 and 0.0001, a voltage of 1.99995
    // passes and 1.9998 is below.
    const bool below = IsMeasValid(low) && low - value > tolerance;
    const bool above = IsMeasValid(high) && value - high > tolerance;
    return !below && !above;
}

} // namespace

std::string MonoblockStatusToText(int status)
{
    switch (status) {
    case 0:
        return "OK";
    case 1:
        return "Not allocated";
    case 2:
        return "Offline";
    case 3:
        return "LAN error";
    default:
        return "Unknown " + std::to_string(status);
    }
}

bool CheckR3300Status(const TMonoblockRTData &realTime, std::string &text)
{
    // On this path `text` keeps whatever the caller had in it.
    if (realTime.GetStatus() < 1)
        return true;
    text = MonoblockStatusToText(realTime.GetStatus());
    return false;
}

bool CheckVoltageReadings(const TMonoblockRTData &realTime, std::string_view mode, double idleMinimum)
{
    const double voltage = realTime.GetVoltage();
    if (IsMeasSpecialCode(voltage))
        return false;
    // NoMeasurementValue as the high limit turns the upper test off.
    if (mode == "Idle")
        return IsWithin(voltage, idleMinimum, NoMeasurementValue, VoltageTolerance);
    return IsWithin(voltage, realTime.GetLowLimit(), realTime.GetHighLimit(), VoltageTolerance);
}

bool CheckOhmicReadings(const TMonoblockRTData &realTime)
{
    const double ohmic = realTime.GetImpComp();
    // Must come before the next test, which would reject both values as special codes.
    if (ohmic == OhmicNotMeasuredOldModule || ohmic == OhmicNotMeasured)
        return true;
    if (IsMeasSpecialCode(ohmic) && !IsImpedanceNull(ohmic) && !IsImpedanceInProgressCode(ohmic))
        return false;
    return IsWithin(ohmic, realTime.GetImpLowLimit(), realTime.GetImpHighLimit(), OhmicTolerance);
}

bool CheckPostTemperatureReadings(const TMonoblockRTData &realTime)
{
    const double temperature = realTime.GetPostTemp();
    if (!IsMeasValid(temperature))
        return true;
    return IsWithin(temperature, realTime.GetPostTempLowLimit(), realTime.GetPostTempHighLimit(), PostTempTolerance);
}

} // namespace model
