#pragma once

#include "server/settings/uServerNamespace.h"

namespace server {

// Device types of measurement inputs, as their DeviceType text numbers them.
inline constexpr int BlockVoltageType = 1;
inline constexpr int AmbientTemperatureType = 2;
inline constexpr int StringVoltageType = 3;
inline constexpr int StringCurrentType = 4;
inline constexpr int OhmicValueType = 5;
inline constexpr int BlockTemperatureType = 7;
inline constexpr int OhmicBaselineType = 12;
inline constexpr int OhmicRiseType = 13;

} // namespace server
