#pragma once

// Whether the latest readings of a monoblock lie within their limits (true =
// healthy), for the colours of the dashboard. Free functions without state.
//
// A limit of -1000000 (or any value that is not a reading) is not set. A
// value is below a limit when it is smaller by more than the tolerance of
// its quantity, above it when larger by more: 0.0001 for voltages, 0.1 for
// ohmic values, 0.01 for post temperatures.

#include "model/measurements/uMonoblockRTData.h"
#include "model/uModelNamespace.h"

#include <string>
#include <string_view>

namespace model {

// "OK" (0), "Not allocated" (1), "Offline" (2), "LAN error" (3), else
// "Unknown " and the number.
std::string MonoblockStatusToText(int status);

// Healthy while Status is below 1; otherwise `text` gets the status text.
bool CheckR3300Status(const TMonoblockRTData &realTime, std::string &text);
// A voltage that is a code is not healthy. In mode "Idle" only the idle
// minimum applies; in every other mode LowLimit and HighLimit.
bool CheckVoltageReadings(const TMonoblockRTData &realTime, std::string_view mode, double idleMinimum);
// ImpComp against ImpLowLimit and ImpHighLimit. Not measured (-1000504,
// -1000508) is healthy; any other code is not, except null (-1000500) and
// in progress (-1000507), which are compared as they are, so that they pass
// only without a low limit.
bool CheckOhmicReadings(const TMonoblockRTData &realTime);
// PostTemp against PostTempLowLimit and PostTempHighLimit; without a
// reading (no sensor, or a code) healthy.
bool CheckPostTemperatureReadings(const TMonoblockRTData &realTime);

} // namespace model
