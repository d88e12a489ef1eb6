#pragma once

// Device types of measurement inputs, as their DeviceType text numbers them.
inline constexpr int BlockVoltageType = 1;
inline constexpr int StringVoltageType = 3;
inline constexpr int OhmicValueType = 5;
inline constexpr int BlockTemperatureType = 7;
