#pragma once

#include "KroShare/uKroDateTime.h"
#include "reports/falwick/uFalwickDataTypes.h"

#include <string>

namespace model {
class TBatteryType;
class TSensorData;
} // namespace model

namespace server {
class TVeltoServerEngine;
} // namespace server

using namespace kroshare;

namespace reports {

class TConfigurationDetails;
class TDischargeData;

// What the operator chose for a discharge report. Temperatures are degrees
// Celsius; the fixed span is in seconds from the report's start time.
struct TFalwickCalculationOptions {
    bool Fahrenheit = false;

    // The operator's limits, applied by OverrideLimits.
    double AmbTempMin = -1000000;
    double AmbTempMax = -1000000;
    double StrVoltageMin = -1000000;
    // Negative: a discharge current.
    double StrCurrentMax = -1000000;
    double MBVoltageMin = -1000000;
    double MBTempMax = -1000000;

    // The discharge span: found in the current samples, against the given
    // threshold when UseCustomThreshold is set, or fixed from ReportStart.
    bool AutomaticDuration = true;
    double CustomThreshold = 0;
    bool UseCustomThreshold = false;
    TDateTime ReportStart;
    int DurationStart = 0;
    int DurationEnd = 0;

    bool UseReportingDuration = false;
    TDateTime ReportingDuration;

    // The pre-discharge block file: only its file-name part counts, inside
    // DataPath. Empty: no such file.
    std::string PreDataFile;
    std::string DataPath;
};

// The calculations of a discharge report: from the collector's series they
// fill one summary per string, one result per block and the report-wide
// information, and append the reasons a string could not be calculated to
// the error text. The caller runs them in this order: CalculateInfoFirst,
// OverrideLimits (operator's limits only), CalculateStringData,
// CalculateDischargeSummaryInformation, CalculateMonoblockPerformance or
// CalculateLithiumModulePerformance, ReadPreDischargeData,
// CalculateStringMBStats, CalculateInfoLast.
//
// One thread at a time. Everything given to the constructor is borrowed
// and must outlive the object; the battery type may be nullptr (none).
// Samples and header limits of the series are changed in place.
class TFalwickCalculations {
public:
    TFalwickCalculations(TDischargeData &data, TStringDischargeSummaries &summaries, TMonoblockPerformances &blocks,
                         TFalwickInfo &info, std::string &errors, TConfigurationDetails &configuration,
                         const model::TBatteryType *batteryType, TFalwickCalculationOptions options);

    // The site name, and the site record for the configuration details; a
    // failure to load them is ignored.
    void CalculateInfoFirst(server::TVeltoServerEngine &engine, int r3300Id);
    void OverrideLimits();
    void CalculateStringData();
    void CalculateDischargeSummaryInformation();
    void CalculateMonoblockPerformance();
    void CalculateLithiumModulePerformance();
    void ReadPreDischargeData();
    void CalculateStringMBStats();
    void CalculateInfoLast();

private:
    double Temperature(double celsius) const;
    TStringDischargeSummary *FindSummary(int stringNumber) const;
    void CalculateSpan(TStringDischargeSummary &summary, int currentPosition);
    void CalculateEnergy(TStringDischargeSummary &summary, const model::TSensorData &voltages, const model::TSensorData &currents);
    void CalculateBlocks(bool lithium);

    // Constant after construction.
    TDischargeData &FData;
    TStringDischargeSummaries &FSummaries;
    TMonoblockPerformances &FBlocks;
    TFalwickInfo &FInfo;
    std::string &FErrors;
    TConfigurationDetails &FConfiguration;
    const model::TBatteryType *const FBatteryType;
    const TFalwickCalculationOptions FOptions;
};

} // namespace reports
