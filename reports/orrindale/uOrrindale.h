#pragma once

#include "KroShare/uIntegerList.h"
#include "model/measurements/uMBImpedance.h"
#include "model/measurements/uMBImpedanceDelta.h"
#include "model/measurements/uStringTemperature.h"
#include "model/topology/uBatteryType.h"
#include "model/topology/uStringDetail.h"
#include "reports/orrindale/uOrrindaleRecords.h"
#include "reports/uConfigurationDetails.h"
#include "reports/uReportGenerator.h"

#include <memory>
#include <string>

using namespace kroshare;
using namespace model;

namespace reports {

// The report's parameters from section "Orrindale" ("DataSource" is read
// like "Datasource").
TOrrindaleParameters ReadOrrindaleParameters(const TIniFile &parameters);

// The report's limits on the gathered records: with user limits enabled,
// their baseline and absolute limits replace the monitor's; the change
// limits always come from the report.
void OverwriteLimits(const TLimits &limits, TMBImpedances &impedances, TMBImpedanceDeltas &deltas);

// The report's change limits on every string change summary, and the number
// of strings over each: a string counts only when its change and the limit
// are both readings. Answers {period count, total count}.
std::pair<int, int> ApplyReportLimits(const TLimits &limits, TStringSummaryDeltas &summaries);

// The ohmic value report's generator (report type 3): for the report item's
// site and period, every chosen monoblock's ohmic values and their change,
// the alarms and string summaries, as a PDF or a CSV file. The gathered
// lists are also written as data files beside the parameter file, from
// which a later run can read them. Single-threaded, as its base.
class TOrrindale : public TReportGenerator {
protected:
    void ParseParameters(const TIniFile &parameters) override;
    TReportType GetReportType() const override { return rtOrrindale; }
    void Generate() override;

private:
    void LoadData();
    void LoadTestData();
    // "<folder><n>TMBImpedances.csv" and the others, n the report ID or,
    // when that is 0, the report item's key.
    std::string DataFileName(const char *listName) const;
    void ReadDataFiles();
    void WriteDataFiles();
    void ReadSiteConfiguration();
    void AnalyseData();
    void WritePDF();
    void WriteCSV();

    // Constant after ParseParameters.
    TOrrindaleParameters FParams;
    int FReportID = 0;

    // The state of the generation.
    TIntegerList FMBStrings;
    TStringDetails FStringDetails;
    int FStringPeriodAlarmCount = 0;
    int FStringTotalAlarmCount = 0;
    TMBAlarms FMBAlarms;
    TMBAlarmDeltas FMBAlarmDeltas;
    TMBImpedances FMBImpedances;
    TMBImpedanceDeltas FMBImpedanceDeltas;
    TStringSummaryDeltas FStringSummaryDeltas;
    TStringSummaries FStringSummaries;
    TStringTemperatures FStringTemperatures;
    std::unique_ptr<TBatteryType> FBatteryInfo;  // none when the site has no battery type
    TConfigurationDetails FConfigurationDetails;
    int FChargingRegime = 0;
};

} // namespace reports
