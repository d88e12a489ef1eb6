/*
 * Collects what the generator gathered for the string history report and builds the printable
 * document from it on demand. The Set and Add methods convert their input into the layout state,
 * with the per-string series filed by position, and nearly all of them discard the document built
 * before. Report then has the state build a new one and keeps it until the next such change. The
 * order of the calls matters in one place: the warnings of a position count its ambient alarm, so
 * its ambient temperatures must be added first.
 */
#include "reports/tembrook/uTembrookDataModule.h"

#include "KroShare/uKroClock.h"
#include "model/jobs/uReportItem.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/measurements/uSummaryDataPoint.h"
#include "model/sites/uFailureType.h"
#include "model/sites/uSiteLog.h"
#include "model/topology/uStringDetail.h"
#include "reports/tembrook/uDataPointWithLimits.h"
#include "reports/tembrook/uDischargeActivity.h"
#include "reports/tembrook/uTembrookCharts.h"
#include "reports/tembrook/uTembrookSections.h"
#include "reports/uConfigurationDetails.h"
#include "reports/uReportFooter.h"
#include "reports/uReportPaginator.h"

#include <qcustomplot.h>

#include <algorithm>

using namespace kroshare;
using namespace model;

namespace reports {

namespace {

QString Q(const std::string &text)
{
    return QString::fromStdString(text);
}

// The series of the mean values as the chart helper reads them.
void CopySeries(const TDataPointWithLimitses &points, TDeviceInputDataDetails &series)
{
    // Emptied first, so that adding a series again for the same position replaces the earlier
    // samples instead of appending to them.
    series.Clear();
    for (const TDataPointWithLimits *point : points.Records()) {
        TDeviceInputDataDetail *sample = series.Add();
        sample->SetRecordedTime(point->GetTime());
        sample->SetValue(static_cast<float>(point->GetValue()));
    }
}

// The mean of the valid values of one limit field; -1000000 without one.
double MeanLimit(const TDataPointWithLimitses &points, bool high)
{
    // Each side is averaged on its own, so a point with only one valid limit still counts for that
    // one: lows of 10, invalid and 14 give 12.
    double total = 0;
    int count = 0;
    for (const TDataPointWithLimits *point : points.Records()) {
        const double limit = high ? point->GetHighLimit() : point->GetLowLimit();
        if (IsMeasValid(limit)) {
            total += limit;
            ++count;
        }
    }
    return count == 0 ? NoMeasurementValue : total / count;
}

} // namespace

QString TembrookPeriodText(TDateTime start, TDateTime end, bool totalHistory, bool filterDischarges,
                           const TReportLocale &locale)
{
    QString text = Q(ReportFormatDate(start, locale)) + " to " + Q(ReportFormatDate(end, locale));
    if (totalHistory || filterDischarges) {
        text += " (";
        // Whichever part comes last closes the bracket; with both flags the suffix reads " (Total
        // history, Discharges filtered out)".
        if (totalHistory)
            text += filterDischarges ? "Total history, " : "Total history)";
        if (filterDischarges)
            text += "Discharges filtered out)";
    }
    return text;
}

TdmTembrook::TdmTembrook(const TReportLocale &locale) : TdmTembrook(false, locale) {}

TdmTembrook::TdmTembrook(bool lithium, const TReportLocale &locale)
    : FState(std::make_unique<TTembrookLayoutState>(lithium, locale))
{
}

// Defined here because destroying the held state needs the complete type TTembrookLayoutState,
// which this source has.
TdmTembrook::~TdmTembrook() = default;

void TdmTembrook::SetReportItem(const TReportItem &item)
{
    // Dropping the document makes the next Report call build it again with the new data. A
    // reference obtained from Report earlier must not be used after this, here or in the other
    // methods that reset it.
    FDocument.reset();
    FState->HasItem = true;
    FState->Start = item.GetStartTime();
    FState->End = item.GetEndTime();
    FState->Generated = item.GetGeneratedTime();
}

void TdmTembrook::SetSiteName(const std::string &name)
{
    FDocument.reset();
    FState->SiteName = Q(name);
}

void TdmTembrook::SetUseUnicode(bool useUnicode)
{
    FState->UseUnicode = useUnicode;
}

void TdmTembrook::SetShowAlarms(bool show)
{
    FDocument.reset();
    FState->ShowAlarms = show;
}

void TdmTembrook::SetShowMonoblockDetail(bool show)
{
    FDocument.reset();
    FState->ShowMonoblockDetail = show;
}

void TdmTembrook::SetTotalHistory(bool total)
{
    FDocument.reset();
    FState->TotalHistory = total;
}

void TdmTembrook::SetFilterDischarges(bool filter)
{
    FDocument.reset();
    FState->FilterDischarges = filter;
}

void TdmTembrook::SetChargingRegime(int regime)
{
    FDocument.reset();
    FState->ChargingRegime = regime;
}

void TdmTembrook::SetHasImpedance(bool has)
{
    FDocument.reset();
    FState->HasImpedance = has;
}

void TdmTembrook::SetHasPostTemperature(bool has)
{
    FDocument.reset();
    FState->HasPostTemperature = has;
}

void TdmTembrook::SetTemperatureType(TTemperatureType type)
{
    FDocument.reset();
    FState->TemperatureType = type;
}

void TdmTembrook::SetLogoBitmap(const std::optional<QImage> &logo)
{
    FDocument.reset();
    // Without an image the logo set earlier stays in place.
    if (logo)
        FState->Logo = *logo;
}

void TdmTembrook::SetCompanyLogo(const std::optional<QImage> &logo)
{
    FDocument.reset();
    if (logo)
        FState->CompanyLogo = *logo;
}

void TdmTembrook::SetConfigurationDetails(const TConfigurationDetails &details)
{
    FDocument.reset();
    FState->StringsText = Q(details.GetUsedStringDetails(false));
    // Rows are rebuilt from scratch in the order of ConfigurationCaptions, so a second call does
    // not double them.
    FState->ConfigurationRows.clear();
    for (const auto &[key, caption] : ConfigurationCaptions)
        FState->ConfigurationRows.push_back({caption, Q(details.GetValueAsString(key))});
}

void TdmTembrook::SetErrors(const std::string &errors)
{
    FDocument.reset();
    FState->Errors = Q(errors);
}

void TdmTembrook::SetStrings(const std::vector<int> &numbers)
{
    FDocument.reset();
    FState->Strings = numbers;
}

void TdmTembrook::SetDischargeActivities(const TDischargeActivities &activities)
{
    FDocument.reset();
    FState->Activities.Assign(activities);
}

void TdmTembrook::SetNumberOfStrings(int count)
{
    FDocument.reset();
    FState->NumberOfStrings = std::max(0, count);
}

void TdmTembrook::SetStringDetails(const TStringDetails &details)
{
    FDocument.reset();
    FState->StringDetails.Assign(details);
}

std::string TdmTembrook::GetStringName(int number) const
{
    return FState->StringName(number);
}

void TdmTembrook::AddAmbientTemperatures(int position, const TDataPointWithLimitses &series)
{
    // A negative position is ignored and leaves the built document standing, as in the other Add
    // methods that take a position.
    if (position < 0)
        return;
    FDocument.reset();
    TTembrookStringData &data = FState->At(position);
    CopySeries(series, data.Ambient);
    data.AmbientAlarm = false;
    for (const TDataPointWithLimits *point : series.Records()) {
        const double value = point->GetValue();
        const double low = point->GetLowLimit();
        const double high = point->GetHighLimit();
        // Each value is held against the limits of its own point, and a value equal to a limit
        // raises no alarm: with a high limit of 25, 25 passes and 25.5 sets it. One such point is
        // enough for the whole series.
        if ((IsMeasValid(low) && value < low) || (IsMeasValid(high) && value > high))
            data.AmbientAlarm = true;
    }
    // The chart gets one pair of limits, taken from the first point even if later points carry
    // others; an empty series gives the default limits.
    const TDataPointWithLimits *first = series.Count() > 0 ? series.GetItem(0) : nullptr;
    data.AmbientLimits = first ? TTembrookLimits{first->GetLowLimit(), first->GetHighLimit()} : TTembrookLimits{};
}

void TdmTembrook::AddFloatMBVoltages(int position, const TDataPointWithLimitses &mean,
                                     const TSummaryDataPoints &blocks)
{
    if (position < 0)
        return;
    FDocument.reset();
    TTembrookStringData &data = FState->At(position);
    CopySeries(mean, data.MeanVoltage);
    data.Voltages.Assign(blocks);
}

void TdmTembrook::AddImpedanceData(int position, const TSummaryDataPoints &blocks,
                                   const TDataPointWithLimitses &mean)
{
    if (position < 0)
        return;
    FDocument.reset();
    TTembrookStringData &data = FState->At(position);
    data.Ohmics.Assign(blocks);
    CopySeries(mean, data.MeanOhmic);
    // Low and high are averaged over the series separately, unlike the ambient limits, which come
    // from the first point.
    data.OhmicLimits = {MeanLimit(mean, false), MeanLimit(mean, true)};
}

void TdmTembrook::AddPostTemperatures(int position, const TSummaryDataPoints &blocks,
                                      const TDataPointWithLimitses &mean)
{
    if (position < 0)
        return;
    FDocument.reset();
    TTembrookStringData &data = FState->At(position);
    CopySeries(mean, data.MeanPostTemperature);
    TTembrookLimits limits;
    // Finds the widest band over all points: limits of 10 to 35 and 15 to 40 give 10 to 40. A side
    // that is still invalid takes the first valid limit it meets, whatever its size.
    for (const TDataPointWithLimits *point : mean.Records()) {
        const double low = point->GetLowLimit();
        const double high = point->GetHighLimit();
        if (IsMeasValid(low) && (!IsMeasValid(limits.Low) || low < limits.Low))
            limits.Low = low;
        if (IsMeasValid(high) && (!IsMeasValid(limits.High) || high > limits.High))
            limits.High = high;
    }
    data.PostTemperatureLimits = limits;
    data.PostTemperatures.Assign(blocks);
}

void TdmTembrook::AddCurrents(int position, const TDeviceInputSummarys &currents, double lowLimit,
                              double highLimit)
{
    if (position < 0)
        return;
    FDocument.reset();
    TTembrookStringData &data = FState->At(position);
    data.Current.Clear();
    for (const TDeviceInputSummary *summary : currents.Records()) {
        TDeviceInputDataDetail *sample = data.Current.Add();
        sample->SetRecordedTime(summary->GetInputTime());
        // The chart shows one sample per summary, its average, at the summary's input time.
        sample->SetValue(summary->GetAverage());
    }
    data.CurrentLimits = {lowLimit, highLimit};
}

void TdmTembrook::AddWarnings(int position, int total, int chartCount, int /*voltageOhmicCount*/,
                              int /*postTemperatureCount*/)
{
    if (position < 0)
        return;
    FDocument.reset();
    TTembrookStringData &data = FState->At(position);
    data.TotalWarnings = total;
    // The ambient alarm found by AddAmbientTemperatures counts as one more chart warning, so a
    // chartCount of 2 becomes 3. The total is stored as passed, so the caller has to have included
    // the alarm there if it is to count.
    data.ChartWarnings = chartCount + (data.AmbientAlarm ? 1 : 0);
    data.HasWarnings = true;
    // Rows reach up to the highest position given, not the number of calls: positions 0 and 3 make
    // four rows, and HasWarnings tells the filled ones apart.
    FState->WarningRows = std::max(FState->WarningRows, position + 1);
}

void TdmTembrook::UpdateBatteryLifeChart(int limit1Percent, int limit2Percent, double limit1Value,
                                         double limit2Value)
{
    FDocument.reset();
    FState->BatteryLife = TTembrookBatteryLife{limit1Percent, limit2Percent, limit1Value, limit2Value};
}

void TdmTembrook::AddSiteLogs(const TSiteLogs &logs, const TFailureTypes &failureTypes)
{
    FDocument.reset();
    FState->SiteLogs.Assign(logs);
    FState->FailureTypes.Assign(failureTypes);
}

void TdmTembrook::AddReplacedBatteries(const std::vector<bool> &replaced)
{
    FDocument.reset();
    FState->Replaced = replaced;
}

void TdmTembrook::SetUserNote(const std::string &note)
{
    FDocument.reset();
    FState->UserNote = Q(note);
}

TReportDocument &TdmTembrook::Report()
{
    // Built on first use only; further calls without a reset in between return the same document.
    if (!FDocument)
        FDocument = FState->Build();
    return *FDocument;
}

std::vector<QCustomPlot *> TdmTembrook::Charts() const
{
    std::vector<QCustomPlot *> charts;
    // The state keeps ownership of the charts, so a caller must neither delete these pointers nor
    // hold them longer than the state keeps the charts.
    for (const auto &chart : FState->Charts)
        charts.push_back(chart.get());
    return charts;
}

} // namespace reports
