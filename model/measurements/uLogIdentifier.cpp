/*
 * Converts between 32-bit log identifiers and day-based UTC times, shifting by the 1970 epoch and
 * scaling by the seconds of a day.
 */
#include "model/measurements/uLogIdentifier.h"

#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroUtils.h"

#include <cmath>
#include <limits>

namespace model {

namespace {

// 1 January 1970 in days since 30 December 1899.
constexpr double UnixEpoch = 25569.0;
constexpr double SecondsPerDay = 86400.0;

} // namespace

TDateTime LogIdentifierToDateTime(std::int32_t identifier)
{
    // The cast comes before the division: -1 counts as 4294967295 seconds, not as one second
    // before 1970.
    return TDateTime(UnixEpoch + static_cast<std::uint32_t>(identifier) / SecondsPerDay);
}

std::int32_t DateTimeToLogIdentifier(TDateTime utc)
{
    const double seconds = std::round((utc.Value - UnixEpoch) * SecondsPerDay);
    // Also refuses NaN.
    if (!(seconds >= 0 && seconds <= std::numeric_limits<std::uint32_t>::max()))
        throw ERangeError("Date-time " + KroFloatToStr(utc.Value) + " is outside the range of log identifiers");
    // Going through unsigned keeps the upper half of the range: 2147483648 seconds is stored as
    // -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(seconds));
}

} // namespace model
