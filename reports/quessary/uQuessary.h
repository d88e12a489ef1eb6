#pragma once

#include "model/topology/uBatteryType.h"
#include "model/topology/uStringDetail.h"
#include "KroShare/uIntegerList.h"
#include "reports/quessary/uQuessaryRecords.h"
#include "reports/uConfigurationDetails.h"
#include "reports/uReportGenerator.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

namespace reports {

// The depth of discharge in percent of a discharge of totalAh over a span
// of days: against the battery type's capacity at the average current, else
// its standard capacity; -1000000 without a battery type or valid charge.
double DepthOfDischarge(const TBatteryType *batteryType, double totalAh, double days);

// The rows' string summaries: rows ordered by string (stably), one summary
// per string with its totals, the life used by each discharge of at least
// minDepth percent against the battery type's cycles, and what remains.
// With ignoreShort a row whose end is not after its start is not counted.
// stringName gives a summary's name.
void SummariseByString(TDischargeActivityDatas &rows, const TBatteryType *batteryType, double minDepth,
                       bool ignoreShort, const std::function<std::string(int)> &stringName,
                       TDischargeSummaryByStrings &summaries);

// The discharge activity report's generator (report type 7): for the report
// item's site and whole days of its period, every discharge of the site's
// strings with its depth of discharge and remarks, summed per string
// against the battery type's rated lifetime; printed as PDF or, on request,
// written as CSV. The stored discharge headers of the period are brought up
// to date on the way. Single-threaded, as its base.
class TQuessary : public TReportGenerator {
protected:
    // Section "Quessary", after the base's section "Report"; an unreadable
    // value takes its default. The period then runs from midnight of its
    // first day to 23:59:59 of its last.
    void ParseParameters(const TIniFile &parameters) override;
    TReportType GetReportType() const override { return rtQuessary; }
    void Generate() override;

private:
    // The discharges into FReportData, their summaries and the period text;
    // a failure ends the gathering and its message becomes the error text.
    void GatherDischarges();
    // The discharges of every string of the site; a string without exactly
    // one string-voltage input is left out alone.
    void FindHeaders();
    void AddStringDischarges(int stringNumber);
    void SetBatteryTexts();
    void SetSiteTexts();
    // The PDF name of a string: its name and the number in brackets, or the
    // number alone for a string the site does not list.
    std::string GetStringName(int stringNumber) const;
    // The CSV as the output; a failure is logged and raised, so that the
    // item fails.
    void OutputRawData();
    void PrintPdf();

    // Constant after ParseParameters.
    bool FRawDataFormat = false;
    TTemperatureType FTemperatureType = ttCelcius;
    double FMinDepthOfDischarge = 1;
    bool FIgnoreShortDischarges = false;

    // What Generate gathers.
    TDischargeActivityDatas FReportData;
    TDischargeSummaryByStrings FSummaryData;
    std::unique_ptr<TBatteryType> FBatType;
    std::vector<std::int32_t> FLifetimeKeys;
    std::vector<double> FLifetimeValues;
    TStringDetails FStringDetails;
    // Given to the configuration details, which keep them.
    TIntegerList FStringNumbers;
    TIntegerList FMonoblockNumbers;
    TConfigurationDetails FConfigurationDetails;
    std::string FPeriodText;
    std::string FSiteName;
    std::string FBatteryText;
    std::string FBlockVoltageText;
    std::string FInstallationDateText;
    std::string FBatteryAgeText;
    std::string FErrorText;
};

} // namespace reports
