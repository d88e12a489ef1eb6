#pragma once

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroDateTime.h"
#include "reports/tembrook/uDischargeActivity.h"
#include "reports/tembrook/uTembrookParameters.h"
#include "reports/uReportGenerator.h"

#include <string>
#include <utility>
#include <vector>

namespace model {
class TSiteLogs;
} // namespace model

using namespace kroshare;

namespace reports {

class TConfigurationDetails;
class TdmTembrook;

// The battery-life chart's two limit lines: the mean of the strings' valid
// ohmic baselines, taken in single precision, raised by each percentage;
// -1000000 each (no line) without a baseline.
std::pair<double, double> BatteryLifeLimits(double baselineSum, int baselineCount, int percent1, int percent2);

// The period of the whole recorded history: from the earliest of the
// strings' first voltage summaries (those above 0 and before a year from
// now) to midnight at the start of tomorrow; from now without any.
std::pair<TDateTime, TDateTime> TotalHistoryPeriod(const std::vector<TDateTime> &firstMeasurements, TDateTime now);

// The string history report's generator (report type 2): for the report
// item's site and period, the history of the chosen strings from their
// daily summaries, the site's discharges (whose stored headers it brings up
// to date on the way), the site log and the configuration, printed as one
// PDF in the lead-acid or the lithium layout; or, on request, the daily
// values as CSV. Single-threaded, as its base.
class TTembrook : public TReportGenerator {
protected:
    // Section "Tembrook", after the base's section "Report"; the period
    // then runs from midnight of its first day to 23:59:59 of its last.
    void ParseParameters(const TIniFile &parameters) override;
    TReportType GetReportType() const override { return rtTembrook; }
    void Generate() override;

private:
    // The PDF in the layout given; a failure while gathering leaves its
    // message in the report's error text and the report is still printed.
    void GenerateReport(TdmTembrook &module);
    void GatherReport(TdmTembrook &module, std::string &errors);
    // The discharges of every string of the site in the report period, as
    // activities; outdated or plain discharge headers are upgraded on the
    // way (a failure to store that is logged, the summary still used).
    void FindDischarges();
    void GetStringActivity(int stringNumber);
    // The site's strings and block ranges into the configuration details;
    // answers the highest block number of any string (0 without blocks; a
    // string whose last block number lies below its first has none).
    int HighestMonoblock(TConfigurationDetails &configuration);
    // The whole recorded history: from the first voltage summary of the
    // chosen strings (now without any) to midnight at the start of
    // tomorrow.
    void SetTotalHistoryPeriod();
    // Flags by block number, from 1 to the site's highest: the blocks of
    // the replacement logs.
    void FindReplacedBatteries(const model::TSiteLogs &logs);
    // The raw-data CSV as the output; a failure goes to the system log and
    // is raised, so that the item fails.
    void BuildRawDataReport();

    // Constant after ParseParameters.
    TTembrookParameters FParameters;

    // The state of the generation.
    TIntegerList FStrings;  // the chosen strings
    TDischargeActivities FActivities;
    std::string FSiteName;
    std::vector<bool> FReplacedBatteries;
};

} // namespace reports
