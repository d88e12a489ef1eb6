/*
 * Reduces the stored summaries of one string's inputs to block points, cross-block series, string
 * summaries and alarm counts. Execute sets the state of the run, loads the inputs and has GetData
 * fill one prepared list per block input; the Calculate methods then work from those lists, the
 * inputs and the engine's statistics. Some steps read the results of earlier ones, so their order
 * counts. A missing value travels as -1000000 and is screened with IsMeasValid. Fahrenheit
 * conversion happens in several places, each for the values that are still in Celsius there.
 */
#include "reports/tembrook/uMBStringFloatData.h"

#include "KroShare/uKroUtils.h"
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/sites/uCvR3300.h"
#include "reports/uReportUtils.h"
#include "model/rules/uItemUtils.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "server/engine/uVeltoServerEngine.h"

#include <cmath>
#include <cstdio>

using namespace kroshare;
using namespace model;
using namespace server;

namespace reports {

namespace {

// Stands for a missing value or limit in every result, the same number the headers promise to
// callers.
constexpr double NoValue = -1000000;

// The measurement types of the inputs used, in the order they are loaded.
constexpr int MonoblockVoltageType = 1;
constexpr int AmbientTemperatureType = 2;
constexpr int StringCurrentType = 4;
constexpr int OhmicValueType = 5;
constexpr int PostTemperatureType = 7;

// Text that is not an integer gives 0, which matches no case in GetData, so such an input is
// passed over there.
int DeviceTypeOf(const TDeviceInput &input)
{
    int type = 0;
    return TryStrToInt(input.GetDeviceType(), type) ? type : 0;
}

// The whole part of the value is the day: 10.25 and 10.9 fall on the same day, 10.9 and 11.1 do
// not.
bool SameDay(TDateTime a, TDateTime b)
{
    return std::floor(a.Value) == std::floor(b.Value);
}

// Whole seconds between the two times, rounded so that the representation
// of a time of day cannot turn 119 s into 120 s.
long long SecondsApart(TDateTime a, TDateTime b)
{
    // The order of the two times does not matter. A gap of 119.6 s rounds to 120 and so lies
    // outside a window of less than 120 s.
    return std::llround(std::fabs(a - b) * 86400.0);
}

// Flagged when a value is missing, or when asked, outside the limits.
bool FlagDataPoint(const TSummaryDataPoint &point, bool limitCheck)
{
    const double min = point.GetMin();
    const double max = point.GetMax();
    // Avg and Last count too: a point with good extremes but no latest value is still flagged,
    // whatever limitCheck says.
    if (!IsMeasValid(min) || !IsMeasValid(max) || !IsMeasValid(point.GetAvg()) || !IsMeasValid(point.GetLast()))
        return true;
    if (!limitCheck)
        return false;
    const double low = point.GetLowLimit();
    const double high = point.GetHighLimit();
    // A missing limit is not tested, and a value equal to its limit passes: with a low limit of
    // 13.0, a minimum of 12.9 is flagged and 13.0 is not.
    return (IsMeasValid(low) && min < low) || (IsMeasValid(high) && max > high);
}

// A null input clears both limits, so a reused point cannot keep those of the string before.
void SetLimits(TSummaryDataPoint &point, const TDeviceInput *input)
{
    point.SetLowLimit(input ? input->GetFloatLimitLow() : NoValue);
    point.SetHighLimit(input ? input->GetFloatLimitHigh() : NoValue);
}

// The latest average, provided the list is already sorted by time as PrepareList leaves it.
double LastAverage(const TDeviceInputSummarys &list)
{
    const TDeviceInputSummary *last = list.GetLast();
    return last ? last->GetAverage() : NoValue;
}

} // namespace

// The three string summaries are created once and refilled by each Execute, so the accessors have
// an object to return even before the first run.
TMBStringFloatData::TMBStringFloatData(TVeltoServerEngine &engine)
    : FEngine(engine), FDeviceInputs(std::make_unique<TDeviceInputs>()),
      FRawTemperatures(std::make_unique<TDeviceInputSummarys>()),
      FRawCurrents(std::make_unique<TDeviceInputSummarys>()),
      FRemovedSummaries(std::make_unique<TDeviceInputSummarys>()),
      FSummariesMBVoltage(std::make_unique<TSummaryDataPoints>()),
      FSummariesMBPostTemp(std::make_unique<TSummaryDataPoints>()),
      FSummariesMBImpedance(std::make_unique<TSummaryDataPoints>()),
      FSummariesAvgMBV(std::make_unique<TDataPointWithLimitses>()),
      FMBPostTemperatures(std::make_unique<TDataPointWithLimitses>()),
      FMBOhmicTrend(std::make_unique<TDataPointWithLimitses>()),
      FTemperatures(std::make_unique<TDataPointWithLimitses>()),
      FCurrentTrend(std::make_unique<TDataPointWithLimitses>()),
      FSummaryMBV(TSummaryDataPoint::Create()),
      FSummaryTemperature(TSummaryDataPoint::Create()),
      FSummaryCurrent(TSummaryDataPoint::Create())
{
}

TMBStringFloatData::~TMBStringFloatData() = default;

void TMBStringFloatData::Execute(int r3300Id, int stringNumber, TDateTime start, TDateTime end,
                                 const TDischargeActivities &activities, bool keepCelsius)
{
    FStringNumber = stringNumber;
    // Points at the caller's list and is read only during this call; the next Execute replaces it
    // before use.
    FActivities = &activities;
    FKeepCelsius = keepCelsius;
    FStart = start;
    FEnd = end;
    const std::unique_ptr<TCvR3300> r3300 = FEngine.Sites().GetR3300(r3300Id);
    // A controller that is not found counts as having known limits, so block voltages are then
    // checked against them.
    FLimitsUnknown = r3300 && r3300->GetChargingRegime() == 1;

    // The block point lists and the removed summaries are only ever added to further on; without
    // this they would still hold the records of the previous string.
    for (TItems *results : std::initializer_list<TItems *>{
             FSummariesMBVoltage.get(), FSummariesMBPostTemp.get(), FSummariesMBImpedance.get(),
             FSummariesAvgMBV.get(), FMBPostTemperatures.get(), FMBOhmicTrend.get(), FTemperatures.get(),
             FCurrentTrend.get(), FRemovedSummaries.get()})
        results->Clear();
    FMBVoltAlarms = FMBImpAlarms = FMBTempAlarms = 0;

    PopulateDeviceInputs(r3300Id, stringNumber);
    GetData(start, end);
    CalculateIndividualMBVoltage();
    CalculateDailyMBAvg(FMBVoltageLists, *FSummariesAvgMBV);
    CalculateDailyMBAvg(FMBPostTempLists, *FMBPostTemperatures);
    CalculateDailyMBAvg(FMBImpedanceLists, *FMBOhmicTrend);
    // Needs the block points of CalculateIndividualMBVoltage and the series of mean voltages, so
    // it has to follow both.
    CalculateSummaryVoltage();
    CalculatePointsAgainstLimits(FMBPostTempLists, *FSummariesMBPostTemp, FMBTempAlarms, true);
    CalculatePointsAgainstLimits(FMBImpedanceLists, *FSummariesMBImpedance, FMBImpAlarms, false);
    MoveSummariesIntoDataPoints(*FRawTemperatures, *FTemperatures, "Average", true);
    CalculateStringSummary(*FRawTemperatures, *FSummaryTemperature);
    CalculateStringSummary(*FRawCurrents, *FSummaryCurrent);
    // Min, Max and the limits were just set as stored, in Celsius. Avg is left out because it
    // comes from the list PrepareList has converted: a second conversion would turn 20 °C, already
    // 68 °F, into 154.4.
    if (!FKeepCelsius) {
        TSummaryDataPoint &t = *FSummaryTemperature;
        t.SetMin(ConvertTemperature(true, t.GetMin()));
        t.SetMax(ConvertTemperature(true, t.GetMax()));
        t.SetLowLimit(ConvertTemperature(true, t.GetLowLimit()));
        t.SetHighLimit(ConvertTemperature(true, t.GetHighLimit()));
    }
}

void TMBStringFloatData::PopulateDeviceInputs(int r3300Id, int stringNumber)
{
    FDeviceInputs->Clear();
    for (const int type :
         {MonoblockVoltageType, OhmicValueType, PostTemperatureType, AmbientTemperatureType, StringCurrentType})
        FEngine.DeviceInputs().GetDeviceInputsForMBString(r3300Id, stringNumber, *FDeviceInputs, type);
    // Raised only when none of the five types gave an input. A string with nothing but a current
    // input passes and ends with empty block results.
    if (FDeviceInputs->IsEmpty()) {
        // The text takes at most 84 characters with two 32-bit numbers of 11 characters each, so
        // it fits.
        char message[128];
        std::snprintf(message, sizeof message, "String configuration not found for string number %d and R3300ID %d",
                      stringNumber, r3300Id);
        throw EMBStringFloatData(message);
    }
}

// Gives each block input a list of its own, in the order of FDeviceInputs, while ambient and
// current have one shared list each. The cross-block means rely on this: one list stands for one
// block.
void TMBStringFloatData::GetData(TDateTime start, TDateTime end)
{
    FMBVoltageLists.clear();
    FMBPostTempLists.clear();
    FMBImpedanceLists.clear();
    FRawTemperatures->Clear();
    FRawCurrents->Clear();
    double baselineSum = 0;
    int baselineCount = 0;

    for (const TDeviceInput *input : FDeviceInputs->Records()) {
        TDeviceInputSummarys *list = nullptr;
        bool temperature = false;
        switch (DeviceTypeOf(*input)) {
        case MonoblockVoltageType:
            // The vector owns the list; the raw pointer serves only this turn of the loop.
            list = FMBVoltageLists.emplace_back(std::make_unique<TDeviceInputSummarys>()).get();
            break;
        case AmbientTemperatureType:
            // A string with two ambient inputs keeps the last.
            FRawTemperatures->Clear();
            list = FRawTemperatures.get();
            temperature = true;
            break;
        case OhmicValueType:
            list = FMBImpedanceLists.emplace_back(std::make_unique<TDeviceInputSummarys>()).get();
            break;
        case PostTemperatureType:
            list = FMBPostTempLists.emplace_back(std::make_unique<TDeviceInputSummarys>()).get();
            temperature = true;
            break;
        case StringCurrentType:
            // As with the ambient inputs, the last current input replaces the ones before it.
            FRawCurrents->Clear();
            list = FRawCurrents.get();
            break;
        default:
            // Goes on to the next input, so the list pointer is set whenever the code below the
            // switch runs.
            continue;
        }
        FEngine.Measurements().GetSummaryData(input->GetDeviceInputID(), *list, start, end);
        PrepareList(*list, *input, temperature);
        // Only impedance inputs carry a baseline; for other classes the cast gives null. Baselines
        // of 4.0 and 5.0 with a third one missing average to 4.5, since the missing one is not
        // counted.
        if (const auto *ohmic = dynamic_cast<const TDeviceInputImpedance *>(input);
            ohmic && IsMeasValid(ohmic->GetBaseline())) {
            baselineSum += ohmic->GetBaseline();
            ++baselineCount;
        }
    }
    FImpedanceBaselineAverage = baselineCount > 0 ? baselineSum / baselineCount : NoValue;
}

// Brings a freshly loaded list into the form the calculations expect: no discharge days, ascending
// time, the unit of the report and at least one record. Limits are not touched here, so whoever
// reads them from the input must convert them.
void TMBStringFloatData::PrepareList(TDeviceInputSummarys &list, const TDeviceInput &input, bool temperature)
{
    RemoveDischargeData(list);
    // LastAverage and the cursors of CalculateDailyMBAvg depend on ascending time.
    list.SetSortFields("InputTime");
    list.SetSortAscending(true);
    list.Sort();
    if (temperature && !FKeepCelsius)
        for (TDeviceInputSummary *summary : list.Records()) {
            summary->SetAverage(ConvertTemperature(true, summary->GetAverage()));
            summary->SetMin(ConvertTemperature(true, summary->GetMin()));
            summary->SetMax(ConvertTemperature(true, summary->GetMax()));
        }
    // Comes after the removal, so a list emptied by discharge days gets a record too. The record
    // carries the input's ID, through which FindInput reaches block number and limits; the block
    // thus keeps a point, flagged for its missing last value.
    if (list.IsEmpty()) {
        TDeviceInputSummary &placeholder = *list.Add();
        placeholder.SetInputTime(FStart);
        placeholder.SetDeviceInputID(input.GetDeviceInputID());
        placeholder.SetMin(NoValue);
        placeholder.SetMax(NoValue);
        placeholder.SetAverage(NoValue);
        placeholder.EndUpdate();
    }
}

void TMBStringFloatData::RemoveDischargeData(TDeviceInputSummarys &list)
{
    if (FActivities->IsEmpty())
        return;
    // Runs backwards because extracting a record shifts those behind it; the indexes still to come
    // stay right.
    for (int i = list.Count() - 1; i >= 0; --i) {
        TDeviceInputSummary *summary = list.GetItem(i);
        const TDateTime time = summary->GetInputTime();
        // Only the first and last day of a discharge count: one from day 10 to day 12 takes out
        // the summaries of days 10 and 12 and leaves day 11.
        for (const TDischargeActivity *activity : FActivities->Records())
            if (SameDay(time, activity->GetStartTime()) || SameDay(time, activity->GetEndTime())) {
                FRemovedSummaries->InsertItem(list.Extract(summary));
                // The summary has left the list, so a second matching activity must not extract it
                // again.
                break;
            }
    }
}

// The result belongs to FDeviceInputs and is good until PopulateDeviceInputs clears that list; an
// unknown ID gives null.
const TDeviceInput *TMBStringFloatData::FindInput(int deviceInputId) const
{
    for (const TDeviceInput *input : FDeviceInputs->Records())
        if (input->GetDeviceInputID() == deviceInputId)
            return input;
    return nullptr;
}

// Sets what voltage, post temperature and ohmic points have in common. The caller still has to set
// Min, Max and Alarm and to call EndUpdate. The limits are as stored, so a Fahrenheit report must
// convert them afterwards.
TSummaryDataPoint &TMBStringFloatData::NewPoint(TSummaryDataPoints &points, const TDeviceInput &input,
                                                const TDeviceInputSummarys &list) const
{
    TSummaryDataPoint &point = *points.Add();
    point.SetInputNum(input.GetMBNum());
    point.SetReferenceID(FStringNumber);
    point.SetAvg(AverageOfItems(list, "Average", 0, 0));
    SetLimits(point, &input);
    point.SetLast(LastAverage(list));
    return point;
}

void TMBStringFloatData::CalculateIndividualMBVoltage()
{
    FMBVoltAlarms = 0;
    const char *lowField = FUseMinMax ? "Min" : "Average";
    const char *highField = FUseMinMax ? "Max" : "Average";
    for (const auto &list : FMBVoltageLists) {
        if (list->IsEmpty())
            continue;
        const auto *low = static_cast<const TDeviceInputSummary *>(MinItem(*list, lowField, 0, 0));
        const auto *high = static_cast<const TDeviceInputSummary *>(MaxItem(*list, highField, 0, 0));
        // With no item found, the first record still tells which input the list belongs to.
        if (!low)
            low = list->GetItem(0);
        if (!high)
            high = list->GetItem(0);
        const TDeviceInput *input = FindInput(low->GetDeviceInputID());
        if (!input)
            continue;
        TSummaryDataPoint &point = NewPoint(*FSummariesMBVoltage, *input, *list);
        // Only this branch takes values from the two records found; the other needs just the
        // input's ID from them and asks the statistics for the extremes of the daily averages.
        if (FUseMinMax) {
            point.SetMin(low->GetMin());
            point.SetMax(high->GetMax());
        } else {
            point.SetMin(FEngine.Statistics().GetMinAvgSummaryData(input->GetDeviceInputID(), FStart, FEnd));
            point.SetMax(FEngine.Statistics().GetMaxAvgSummaryData(input->GetDeviceInputID(), FStart, FEnd));
        }
        // Under charging regime 1 only missing values raise the alarm.
        point.SetAlarm(FlagDataPoint(point, !FLimitsUnknown));
        point.EndUpdate();
        if (point.GetAlarm())
            ++FMBVoltAlarms;
    }
}

// Serves post temperatures and ohmic values. Unlike the voltages, these are checked against their
// limits under any charging regime, and Min and Max are the extremes of the daily averages
// whatever FUseMinMax says.
void TMBStringFloatData::CalculatePointsAgainstLimits(const TSummaryLists &lists, TSummaryDataPoints &points,
                                                      int &alarms, bool temperature)
{
    alarms = 0;
    for (const auto &list : lists) {
        if (list->IsEmpty())
            continue;
        const TDeviceInput *input = FindInput(list->GetItem(0)->GetDeviceInputID());
        if (!input)
            continue;
        TSummaryDataPoint &point = NewPoint(points, *input, *list);
        point.SetMin(FEngine.Statistics().GetMinAvgSummaryData(input->GetDeviceInputID(), FStart, FEnd));
        point.SetMax(FEngine.Statistics().GetMaxAvgSummaryData(input->GetDeviceInputID(), FStart, FEnd));
        if (temperature && !FKeepCelsius) {
            // Avg and Last come from the converted list already.
            point.SetMin(ConvertTemperature(true, point.GetMin()));
            point.SetMax(ConvertTemperature(true, point.GetMax()));
            point.SetLowLimit(ConvertTemperature(true, point.GetLowLimit()));
            point.SetHighLimit(ConvertTemperature(true, point.GetHighLimit()));
        }
        // Flagged after the conversion, so that values and limits share a unit: 30 °C under a
        // limit of 35 °C is compared as 86 with 95.
        point.SetAlarm(FlagDataPoint(point, true));
        point.EndUpdate();
        if (point.GetAlarm())
            ++alarms;
    }
}

// The first list sets the pace: the series gets one point for each of its summaries, and the other
// lists add their value where they have one close enough in time.
void TMBStringFloatData::CalculateDailyMBAvg(const TSummaryLists &lists, TDataPointWithLimitses &series) const
{
    series.Clear();
    if (lists.empty() || lists.front()->IsEmpty())
        return;
    const TDeviceInputSummarys &first = *lists.front();
    const TDeviceInput *input = FindInput(first.GetItem(0)->GetDeviceInputID());
    const double low = input ? input->GetFloatLimitLow() : NoValue;
    const double high = input ? input->GetFloatLimitHigh() : NoValue;

    // Every list is sorted by time and the times of the first list grow, so
    // each list's first summary within the window only moves forward: one
    // cursor per list, advanced past the summaries that lie a whole window
    // or more before the present time.
    std::vector<int> cursors(lists.size(), 0);
    for (const TDeviceInputSummary *at : first.Records()) {
        const TDateTime time = at->GetInputTime();
        double sum = 0;
        int count = 0;
        for (std::size_t j = 0; j < lists.size(); ++j) {
            const TDeviceInputSummarys &list = *lists[j];
            int &cursor = cursors[j];
            // SecondsApart has no sign, so the test for an earlier time is needed as well: without
            // it the cursor would run past summaries lying ahead, which later times still need.
            // For 10:00:00 a summary of 09:57:00 is passed, one of 09:58:30 is kept.
            while (cursor < list.Count() && list.GetItem(cursor)->GetInputTime() < time &&
                   SecondsApart(list.GetItem(cursor)->GetInputTime(), time) >= CrossMonoblockWindowSeconds)
                ++cursor;
            if (cursor >= list.Count())
                continue;
            const TDeviceInputSummary &candidate = *list.GetItem(cursor);
            // Each block gives at most one value per moment, the first in its window. If that one
            // is invalid, the block does not count for this moment.
            if (SecondsApart(candidate.GetInputTime(), time) < CrossMonoblockWindowSeconds &&
                IsMeasValid(candidate.GetAverage())) {
                sum += candidate.GetAverage();
                ++count;
            }
        }
        TDataPointWithLimits &point = *series.Add();
        point.SetTime(time);
        // Divides by the blocks that had a value: 13.2, 13.4 and one missing give 13.3. A moment
        // without a valid value keeps its point, holding NoValue. The mean is rounded to single
        // precision.
        point.SetValue(count > 0 ? static_cast<double>(static_cast<float>(sum / count)) : NoValue);
        point.SetLowLimit(low);
        point.SetHighLimit(high);
        point.EndUpdate();
    }
}

void TMBStringFloatData::CalculateSummaryVoltage()
{
    TSummaryDataPoint &summary = *FSummaryMBV;
    const TSummaryDataPoints &points = *FSummariesMBVoltage;
    // Reset first, because the summary object is reused and a string without block points would
    // otherwise show the limits of the one before. The first block's limits stand for the string.
    SetLimits(summary, nullptr);
    if (!points.IsEmpty()) {
        summary.SetLowLimit(points.GetItem(0)->GetLowLimit());
        summary.SetHighLimit(points.GetItem(0)->GetHighLimit());
    }
    const auto *low = static_cast<const TSummaryDataPoint *>(MinItem(points, FUseMinMax ? "Min" : "Avg", 0, 0));
    const auto *high = static_cast<const TSummaryDataPoint *>(MaxItem(points, FUseMinMax ? "Max" : "Avg", 0, 0));
    // Without any block points there is no item to read, and the extremes become NoValue.
    summary.SetMin(low ? low->GetMin() : NoValue);
    summary.SetMax(high ? high->GetMax() : NoValue);
    // Averaged over the moments of the cross-block series, not over the block points.
    summary.SetAvg(AverageOfItems(*FSummariesAvgMBV, "Value", 0, 0));
    summary.SetReferenceID(FStringNumber);
}

void TMBStringFloatData::CalculateStringSummary(const TDeviceInputSummarys &list, TSummaryDataPoint &summary)
{
    summary.SetReferenceID(FStringNumber);
    // PrepareList gives every loaded input at least a placeholder, so an empty list means the
    // string has no input of this type. All values are then overwritten, as the object still holds
    // the previous string's.
    if (list.IsEmpty()) {
        for (auto setter : {&TSummaryDataPoint::SetMin, &TSummaryDataPoint::SetMax, &TSummaryDataPoint::SetAvg,
                            &TSummaryDataPoint::SetLowLimit, &TSummaryDataPoint::SetHighLimit})
            (summary.*setter)(NoValue);
        return;
    }
    const int inputId = list.GetItem(0)->GetDeviceInputID();
    SetLimits(summary, FindInput(inputId));
    summary.SetMin(FEngine.Statistics().GetMinAvgSummaryData(inputId, FStart, FEnd));
    summary.SetMax(FEngine.Statistics().GetMaxAvgSummaryData(inputId, FStart, FEnd));
    summary.SetAvg(AverageOfItems(list, "Average", 0, 0));
}

// Turns each summary into one point holding the named field, under the same pair of limits.
void TMBStringFloatData::MoveSummariesIntoDataPoints(const TDeviceInputSummarys &summaries,
                                                     TDataPointWithLimitses &series, const char *fieldName,
                                                     bool temperature) const
{
    series.Clear();
    if (summaries.IsEmpty())
        return;
    const TDeviceInput *input = FindInput(summaries.GetItem(0)->GetDeviceInputID());
    const bool fahrenheit = temperature && !FKeepCelsius;
    // Only the limits are converted: the values come from a list that PrepareList has already
    // brought to the unit of the report.
    const double low = ConvertTemperature(fahrenheit, input ? input->GetFloatLimitLow() : NoValue);
    const double high = ConvertTemperature(fahrenheit, input ? input->GetFloatLimitHigh() : NoValue);
    for (const TDeviceInputSummary *summary : summaries.Records()) {
        TDataPointWithLimits &point = *series.Add();
        point.SetValue(summary->GetFieldByName(fieldName).AsDouble());
        point.SetSourceIndex(FStringNumber);
        point.SetTime(summary->GetInputTime());
        point.SetLowLimit(low);
        point.SetHighLimit(high);
        point.EndUpdate();
    }
}

} // namespace reports
