#pragma once

#include <string>

namespace kroshare {
class TIniFile;
} // namespace kroshare

namespace reports {

// Section "Tembrook" of the string history report's parameter file.
struct TTembrookParameters {
    bool ShowMonoblockDetail = false;  // "MBDetail"
    std::string MBStrings = "1";      // comma-separated string numbers
    bool ShowAlarms = false;           // "AlarmDetail"
    bool FilterDischarges = true;      // "FilterDischarge"
    bool TotalHistory = false;
    bool RawDataFormat = false;
    bool MinMaxRawData = false;
    bool Fahrenheit = false;  // "Temperature type" not 0 (1 Fahrenheit, 0 Celsius)
    int BaselineLimit1 = 30;  // "Limit1", percent above the ohmic baseline
    int BaselineLimit2 = 50;  // "Limit2"
};

// Reads section "Tembrook". The flags are texts: a text that is no boolean
// gives false. Any thread.
TTembrookParameters ReadTembrookParameters(const kroshare::TIniFile &parameters);

} // namespace reports
