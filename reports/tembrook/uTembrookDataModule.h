#pragma once

#include "KroShare/uKroDateTime.h"
#include "reports/uReportLayout.h"
#include "reports/uReportUtils.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace model {
class TDeviceInputSummarys;
class TFailureTypes;
class TReportItem;
class TSiteLogs;
class TStringDetails;
class TSummaryDataPoints;
} // namespace model

using namespace kroshare;

class QCustomPlot;

namespace reports {

class TConfigurationDetails;
class TDataPointWithLimitses;
class TDischargeActivities;
struct TTembrookLayoutState;

// The period text: the two dates in the locale's short date format joined
// by " to ", then the total-history and discharge-filter notes in brackets.
QString TembrookPeriodText(TDateTime start, TDateTime end, bool totalHistory, bool filterDischarges,
                           const TReportLocale &locale = ReportLocale());

// The string history report of a lead-acid site on A4 portrait: title and
// period, the warnings per string, the battery-life and accumulated
// discharge charts, a section per chosen string (its line charts and
// discharge activity, then its monoblock voltage and post-temperature
// tables), the configuration details, the site log and the notes.
//
// The generator hands the site's data over string by string through the
// setters and Add… operations; each takes copies of what it shows, so the
// lists handed in may go at once. Report() lays the document out from those
// copies; the module owns the charts the document draws and must outlive
// its printing. On the Qt application's thread (its charts are widgets).
class TdmTembrook {
public:
    // Dates in the locale's formats: the process's unless told.
    explicit TdmTembrook(const TReportLocale &locale = ReportLocale());
    virtual ~TdmTembrook();
    TdmTembrook(const TdmTembrook &) = delete;
    TdmTembrook &operator=(const TdmTembrook &) = delete;

    static constexpr const char *Title = "String History Report";

    // The item's period and generated time (copied) for the period and
    // printed-on texts.
    void SetReportItem(const model::TReportItem &item);
    void SetSiteName(const std::string &name);
    // Both printing paths draw vectors; kept for the generator's call order.
    void SetUseUnicode(bool useUnicode);
    // The warnings table and the chart-warnings icons.
    void SetShowAlarms(bool show);
    // The monoblock and post-temperature tables of each string.
    void SetShowMonoblockDetail(bool show);
    // Both add their note to the period text.
    void SetTotalHistory(bool total);
    void SetFilterDischarges(bool filter);
    // 0 draws the voltage limits in the voltage rows; others do not.
    void SetChargingRegime(int regime);
    // With impedance the voltage table carries the ohmic columns.
    void SetHasImpedance(bool has);
    void SetHasPostTemperature(bool has);
    void SetTemperatureType(TTemperatureType type);
    // The footer logo and the title's company logo; none leaves them out.
    void SetLogoBitmap(const std::optional<QImage> &logo);
    void SetCompanyLogo(const std::optional<QImage> &logo);
    // The strings text and the configuration values.
    void SetConfigurationDetails(const TConfigurationDetails &details);
    // An empty text hides the errors label.
    void SetErrors(const std::string &errors);
    // The chosen strings' numbers in report order: a string's position in
    // this list is the position the Add… operations take.
    void SetStrings(const std::vector<int> &numbers);
    // Every activity of the site (copied) and the activity charts made from
    // them; set after SetStrings.
    void SetDischargeActivities(const TDischargeActivities &activities);
    // The number of string sections.
    void SetNumberOfStrings(int count);
    void SetStringDetails(const model::TStringDetails &details);
    // The name in the string details; "String <n>" without one.
    std::string GetStringName(int number) const;

    // The data of the string at position in the chosen-strings list.
    void AddAmbientTemperatures(int position, const TDataPointWithLimitses &series);
    void AddFloatMBVoltages(int position, const TDataPointWithLimitses &mean, const model::TSummaryDataPoints &blocks);
    void AddImpedanceData(int position, const model::TSummaryDataPoints &blocks, const TDataPointWithLimitses &mean);
    void AddPostTemperatures(int position, const model::TSummaryDataPoints &blocks, const TDataPointWithLimitses &mean);
    void AddCurrents(int position, const model::TDeviceInputSummarys &currents, double lowLimit, double highLimit);
    void AddWarnings(int position, int total, int chartCount, int voltageOhmicCount, int postTemperatureCount);

    // The battery-life chart from the mean ohmic series added so far: limit
    // lines at the two values (none for -1000000) titled "<percent>% Limit".
    void UpdateBatteryLifeChart(int limit1Percent, int limit2Percent, double limit1Value, double limit2Value);
    void AddSiteLogs(const model::TSiteLogs &logs, const model::TFailureTypes &failureTypes);
    // Indexed by monoblock number: true marks a replaced block.
    void AddReplacedBatteries(const std::vector<bool> &replaced);
    // The report item's note; an empty one leaves the notes out.
    void SetUserNote(const std::string &note);

    // The report as laid out so far, made on first use; a setter called
    // afterwards makes the next call lay it out anew (an earlier reference
    // is then no longer valid).
    TReportDocument &Report();
    // Every chart the report draws, for the program to give them its font.
    std::vector<QCustomPlot *> Charts() const;

protected:
    // Dates in the locale's formats.
    TdmTembrook(bool lithium, const TReportLocale &locale);

private:
    const std::unique_ptr<TTembrookLayoutState> FState;
    // Made by Report(); declared after the state whose charts it draws.
    std::unique_ptr<TReportDocument> FDocument;
};

} // namespace reports
