#pragma once

#include "KroShare/uKroDateTime.h"
#include "model/uModelNamespace.h"

#include <cstdint>

namespace model {

// An R3302 names its logs by their time in seconds since 1 January 1970,
// UTC. The identifiers are kept in 32-bit integer fields (TriggerID,
// Timestamp, DownloadID1, ID3), which the stored data fix; read as signed
// they would turn negative in January 2038. They are therefore always read
// as unsigned, which reaches to February 2106; every conversion into a
// time goes through these functions.

// The time of a log identifier, in UTC.
TDateTime LogIdentifierToDateTime(std::int32_t identifier);

// The log identifier of a UTC time, rounded to the nearest second. A time
// before 1970 or after 07/02/2106 06:28:15 raises ERangeError.
std::int32_t DateTimeToLogIdentifier(TDateTime utc);

} // namespace model
