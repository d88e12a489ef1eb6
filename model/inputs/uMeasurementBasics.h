#pragma once

#include "model/uModelNamespace.h"

namespace model {

// The numbers every measurement record shares.

// The operating state of a battery string. Limit bands exist for the
// states 1 to 4.
enum TStringState : int {
    ssIdle = 1,
    ssFloat = 2,
    ssCharge = 3,
    ssDischarge = 4,
    ssUnknown = 5,
    ssNone = 6,
    ssAll = 7,
    ssOffline = 8,
    ssReady = 9,
};

// A measurement value is held in the unit of its measurement type.
// -1000000 means no value (or, for a limit, no limit); a value below it,
// -(1000000 + code), carries a controller error code. Only values above
// -1000000 are readings.
inline constexpr double NoMeasurementValue = -1000000.0;

constexpr bool IsValidMeasurement(double value)
{
    return value > NoMeasurementValue;
}

// The controller's error code carried by a value below -1000000; 0 otherwise
// (also for a value too far below to be a code, such as a corrupt one).
constexpr int MeasurementErrorCode(double value)
{
    const double code = -(value - NoMeasurementValue);
    return code > 0 && code <= 2147483647.0 ? static_cast<int>(code) : 0;
}

} // namespace model
