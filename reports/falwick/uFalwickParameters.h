#pragma once

#include "KroShare/uKroDateTime.h"

#include <string>
#include <string_view>

namespace kroshare {
class TIniFile;
} // namespace kroshare

using namespace kroshare;

namespace reports {

// The operator's limits of a discharge report, in volts, amperes and degrees
// Celsius. A current limit is negative: discharge currents are.
struct TFalwickLimits {
    double MBVoltageMin = 0;
    double MBTempMax = 0;
    double StrVoltageMin = 0;
    double StrCurrentMax = 0;
    double AmbTempMin = 0;
    double AmbTempMax = 0;
};

// Section "Falwick" of the discharge report's parameter file.
struct TFalwickParameters {
    bool RawDataFormat = false;
    std::string MBStrings = "1";  // comma-separated string numbers
    // Set when "ReportingDuration" held a time of day; ReportingDuration is
    // then that time as a span (days).
    bool UseReportingDuration = false;
    TDateTime ReportingDuration;
    bool Fahrenheit = false;
    // Block range of the pre-discharge test file; -1 when not set.
    int PreDataMBStart = -1;
    int PreDataMBEnd = -1;
    std::string PreDataFile;
    bool AutoScale = false;
    bool UserLimitsEnabled = false;
    bool AutomaticDuration = false;
    // Fixed span in seconds from the report item's start time.
    int DurationStart = 0;
    int DurationEnd = 0;
    bool UseCustomThreshold = false;
    double CustomThreshold = 0;  // amperes
    TFalwickLimits Limits;
};

// The value a limit key gives when its text is no integer: the unset-limit
// marker in thousandths, divided like every limit.
inline constexpr double UnreadableLimit = -1000.0;

// Reads section "Falwick". A limit key holds thousandths: a missing or empty
// one gives 0, one that is no integer gives UnreadableLimit. A limit at
// UnreadableLimit (also "-1000000" as given) switches the operator's limits
// off; otherwise a positive current limit is negated. Any thread.
TFalwickParameters ReadFalwickParameters(const TIniFile &parameters);

// "hh:nn:ss" or "hh:nn" (blanks around it ignored), each part of one or two
// digits, hours to 23, minutes and seconds to 59, as a span in days; false
// for any other text.
bool TryDurationText(std::string_view text, TDateTime &duration);

} // namespace reports
