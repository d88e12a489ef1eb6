/*
 * Turns a loaded discharge memory into per-string summaries, per-block results and general report
 * info. The object owns none of these: it works on references from the caller, and each step reads
 * what earlier steps left there. CalculateStringData comes first, as it finds each string's span,
 * trims the series and adds the summaries; the block pass then adds one block per voltage series
 * and counts alarms into the summaries, and CalculateStringMBStats averages the blocks last.
 * Values that are missing carry the marker -1000000 and are filtered with IsMeasValid. Trouble
 * with one string or block is logged, and for strings also added to the error text, and the
 * remaining ones are still calculated.
 */
#include "reports/falwick/uFalwickCalculations.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroLog.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/sites/uSiteInfo.h"
#include "model/topology/uBatteryType.h"
#include "reports/falwick/uDischargeData.h"
#include "reports/uConfigurationDetails.h"
#include "reports/uItemsCSV.h"
#include "reports/uReportUtils.h"
#include "model/rules/uItemUtils.h"
#include "server/engine/uVeltoServerEngine.h"

#include <algorithm>
#include <memory>
#include <filesystem>
#include <optional>

using namespace kroshare;
using namespace model;
using namespace server;

namespace reports {

namespace {

// Marks a missing value in readings, limits and results. It has to be filtered out before
// arithmetic, since a single one would ruin a sum or a minimum.
constexpr double NotSet = -1000000;

// Lets the helpers below pass on a missing sample as the marker instead of dereferencing null.
double Value(const TDeviceInputDataDetail *sample)
{
    return sample ? sample->GetValue() : NotSet;
}

// The value of the smallest (largest) reading of a series; -1000000 when it
// has none.
double MinValue(const TSensorData &series)
{
    // For an empty series the last index is -1, which makes the range empty.
    const TDeviceInputDataDetails &samples = series.GetData();
    return Value(static_cast<const TDeviceInputDataDetail *>(MinItem(samples, "Value", 0, samples.Count() - 1)));
}

double MaxValue(const TSensorData &series)
{
    const TDeviceInputDataDetails &samples = series.GetData();
    return Value(static_cast<const TDeviceInputDataDetail *>(MaxItem(samples, "Value", 0, samples.Count() - 1)));
}

double FirstValue(const TSensorData &series)
{
    return Value(series.GetData().GetFirst());
}

double LastValue(const TSensorData &series)
{
    return Value(series.GetData().GetLast());
}

// Both numbers are needed, because a block number identifies a block only within its string.
bool SameBlock(const TSensorMBData &a, const TSensorMBData &b)
{
    return a.GetStringIndex() == b.GetStringIndex() && a.GetIndex() == b.GetIndex();
}

// The sentence has to end in a space, as the number follows directly. For string 2 the text grows
// by " No current data for string 2.", whose leading space parts it from the sentence before.
void AppendError(std::string &errors, const std::string &sentence, int stringNumber)
{
    errors += " " + sentence + std::to_string(stringNumber) + ".";
}

// A running sum and count of readings.
struct TMean {
    double Sum = 0;
    int Count = 0;
    void Add(double value)
    {
        // Invalid readings change neither the sum nor the count: 13.2, a missing value and 13.4
        // give a sum of 26.6 over 2 readings, a mean of 13.3.
        if (IsMeasValid(value)) {
            Sum += value;
            ++Count;
        }
    }
};

} // namespace

// Stores references and a plain pointer, so everything passed here except the options must outlive
// the object. A null battery type is allowed and leaves the depth of discharge unset.
TFalwickCalculations::TFalwickCalculations(TDischargeData &data, TStringDischargeSummaries &summaries,
                                           TMonoblockPerformances &blocks, TFalwickInfo &info, std::string &errors,
                                           TConfigurationDetails &configuration, const TBatteryType *batteryType,
                                           TFalwickCalculationOptions options)
    : FData(data), FSummaries(summaries), FBlocks(blocks), FInfo(info), FErrors(errors),
      FConfiguration(configuration), FBatteryType(batteryType), FOptions(std::move(options))
{
}

// Takes Celsius and returns the report's unit. A value must pass through here once only; a second
// pass in a Fahrenheit report would convert an already converted number.
double TFalwickCalculations::Temperature(double celsius) const
{
    return ConvertTemperature(FOptions.Fahrenheit, celsius);
}

// Finds the summary by its string number, not by position, and gives null when the string has
// none, which callers have to check.
TStringDischargeSummary *TFalwickCalculations::FindSummary(int stringNumber) const
{
    for (TStringDischargeSummary *summary : FSummaries.Records())
        if (summary->GetStringNumber() == stringNumber)
            return summary;
    return nullptr;
}

// The name is fetched before the details, so a failure on the details still leaves the site name
// in the info.
void TFalwickCalculations::CalculateInfoFirst(TVeltoServerEngine &engine, int r3300Id)
{
    try {
        FInfo.SiteName = engine.Sites().GetSitename(r3300Id);
        const std::unique_ptr<TSiteInfo> site = engine.Sites().GetSiteInfoForR3300(r3300Id);
        FConfiguration.SetSiteInfo(site.get());
    } catch (const std::exception &) {
        // The report still prints, without the site's details.
    }
}

// Writes the user's limits into the series headers, from which the later steps read them. It has
// to run before CalculateStringData, which converts the ambient limits together with the samples.
void TFalwickCalculations::OverrideLimits()
{
    // Accepts any list whose items are TSensorData or derived from it; the cast is not checked. A
    // series without a header is passed over.
    const auto set = [](TItems &list, auto apply) {
        for (int i = 0; i < list.Count(); ++i)
            if (TDeviceInputDataHeader *header = static_cast<TSensorData *>(list.GetItem(i))->GetDataHeader())
                apply(*header);
    };
    set(FData.StrTemps(), [this](TDeviceInputDataHeader &h) {
        h.SetLowLimit(static_cast<float>(FOptions.AmbTempMin));
        h.SetHighLimit(static_cast<float>(FOptions.AmbTempMax));
    });
    set(FData.StrVoltages(),
        [this](TDeviceInputDataHeader &h) { h.SetLowLimit(static_cast<float>(FOptions.StrVoltageMin)); });
    set(FData.StrCurrents(),
        [this](TDeviceInputDataHeader &h) { h.SetLowLimit(static_cast<float>(FOptions.StrCurrentMax)); });
    set(FData.MBVoltages(),
        [this](TDeviceInputDataHeader &h) { h.SetLowLimit(static_cast<float>(FOptions.MBVoltageMin)); });
    set(FData.PostTemperatures(),
        [this](TDeviceInputDataHeader &h) { h.SetHighLimit(static_cast<float>(FOptions.MBTempMax)); });
}

// Finds the string's span, trims its data to it and derives the times used for the averages and
// the 25, 50 and 75 percent marks. The position is that of the string's current series in
// StrCurrents, not the string number.
void TFalwickCalculations::CalculateSpan(TStringDischargeSummary &summary, int currentPosition)
{
    TDateTime start, end;
    if (FOptions.AutomaticDuration) {
        FData.CalculateTimespan(currentPosition, start, FOptions.CustomThreshold, FOptions.UseCustomThreshold, end);
    } else {
        // Times are counted in days, so the offsets in seconds are scaled by OneSecond. Offsets of
        // 60 and 3660 give a span of one hour that begins one minute after the report start.
        start = FOptions.ReportStart + FOptions.DurationStart * OneSecond;
        end = FOptions.ReportStart + FOptions.DurationEnd * OneSecond;
    }
    FData.TrimDischargeData(currentPosition, end, start);

    const TDateTime logged(end - start);
    // A longest duration of zero means that no span has been seen yet, so the first string cannot
    // raise the flag. With spans of 2 and 3 hours the second string raises it, and the longest
    // becomes 3 hours.
    if (FInfo.LongestRawDischargeDuration.Value != 0 && logged != FInfo.LongestRawDischargeDuration)
        FInfo.AllRawDischargeDurationsNotTheSame = true;
    if (logged > FInfo.LongestRawDischargeDuration)
        FInfo.LongestRawDischargeDuration = logged;

    const TDateTime reporting = FOptions.UseReportingDuration ? FOptions.ReportingDuration : logged;
    // The marks must not lie beyond the logged data. With 2 hours logged and 3 requested, the
    // calculation covers 2 hours and the marks fall at 30, 60 and 90 minutes; with 1 hour
    // requested they fall at 15, 30 and 45.
    const TDateTime calculation = std::min(logged, reporting);
    summary.SetLoggedDuration(logged);
    summary.SetStartTime(start);
    summary.SetReportingDuration(reporting);
    summary.SetCalculationDuration(calculation);
    summary.SetEndTime(start + calculation.Value);
    // These are offsets from the start time, not moments; CalculateBlocks adds the start to them.
    summary.SetTime25(TDateTime(calculation.Value * 0.25));
    summary.SetTime50(TDateTime(calculation.Value * 0.5));
    summary.SetTime75(TDateTime(calculation.Value * 0.75));
}

// The charge and energy are integrated over every sample of the logged span,
// so they are averaged over that same span, whatever the reporting duration.
void TFalwickCalculations::CalculateEnergy(TStringDischargeSummary &summary, const TSensorData &voltages,
                                           const TSensorData &currents)
{
    // Both start as the marker, so that a result the integration does not assign is still
    // recognised as missing by the checks below.
    double energy = NotSet;
    double charge = NotSet;
    ::CalculateEnergy(voltages.GetData(), currents.GetData(), energy, charge, 0, voltages.GetData().Count() - 1);
    // The duration is in days, hence the factor 24.
    const double hours = summary.GetLoggedDuration().Value * 24;
    // The divisor is the span in seconds times 1000, so an energy of 36,000,000 over 2 hours gives
    // 5. A span of zero would divide by zero and leaves the field untouched.
    if (IsMeasValid(energy) && hours > 0)
        summary.SetTotalPower(energy / (hours * 3600 * 1000));
    if (!IsMeasValid(charge))
        return;
    // The total needs no duration and is kept even when the span is zero; the average and the
    // depth below are not calculated then.
    summary.SetTotalAh(charge);
    if (hours <= 0)
        return;
    summary.SetAvgCurrent(charge / hours);
    if (!FBatteryType)
        return;
    // The capacity is looked up for the average current, which therefore has to be set first. An
    // answer of -1 is replaced by the standard capacity of the battery type.
    double capacity = BatteryCapacity(FBatteryType, summary.GetAvgCurrent());
    if (capacity == -1)
        capacity = FBatteryType->GetCapStd();
    // A charge of 200 against a capacity of 400 gives 50 percent. A capacity of zero or less is
    // kept out of the division.
    if (IsMeasValid(capacity) && capacity > 0)
        summary.SetDepthOfDischarge(charge / capacity * 100);
}

// Adds one summary per string-voltage series, also for a string whose data cannot be used, so that
// the string still appears with its error text. It must run once per load: it converts the ambient
// temperatures in place and appends to the summaries.
void TFalwickCalculations::CalculateStringData()
{
    FInfo.LongestRawDischargeDuration = TDateTime();
    FInfo.AllRawDischargeDurationsNotTheSame = false;

    // Samples and limits are converted together, so they stay comparable, and before the loop
    // below copies ambient values into the summaries.
    for (TSensorData *series : FData.StrTemps().Records()) {
        for (TDeviceInputDataDetail *sample : series->GetData().Records())
            sample->SetValue(static_cast<float>(Temperature(sample->GetValue())));
        if (TDeviceInputDataHeader *header = series->GetDataHeader()) {
            header->SetLowLimit(static_cast<float>(Temperature(header->GetLowLimit())));
            header->SetHighLimit(static_cast<float>(Temperature(header->GetHighLimit())));
        }
    }

    TSensorDatas &currents = FData.StrCurrents();
    for (const TSensorData *voltageSeries : FData.StrVoltages().Records()) {
        const TSensorData &voltages = *voltageSeries;
        const int stringNumber = voltages.GetStringIndex();
        TStringDischargeSummary &summary = *FSummaries.Add();
        summary.SetStringNumber(stringNumber);
        summary.SetStringName(voltages.GetDeviceName());
        summary.SetTempUnits(FInfo.TempUnits);
        summary.SetHasAlarms(false);
        summary.SetMBCount(0);
        summary.SetNumMBBelowVLimit(0);
        summary.SetNumMBBelowVLimitPercentage(0);
        summary.SetNumMBWithErrors(0);
        summary.SetNumMBAboveTLimit(0);

        // The search ends at the first current series of the string, even if that series is empty.
        const TSensorData *current = nullptr;
        for (int i = 0; i < currents.Count() && !current; ++i)
            if (currents.GetItem(i)->GetStringIndex() == stringNumber) {
                current = currents.GetItem(i);
                // A string without current samples has no span of its own:
                // its times stay unset and the error text says why.
                if (current->GetData().Count() > 0)
                    CalculateSpan(summary, i);
            }

        // Counted after CalculateSpan, because trimming can leave fewer samples than were loaded.
        const int voltageCount = voltages.GetData().Count();
        bool usable = true;
        // One sample spans no time, so there is nothing to integrate. The checks that follow are
        // independent, and a string can collect more than one error sentence.
        if (voltageCount == 1) {
            KroLog("Discharge has only one good data point for string:" + std::to_string(stringNumber), kltError);
            AppendError(FErrors, "Not enough data points to calculate statistics for string ", stringNumber);
            usable = false;
        }
        if (voltageCount == 0) {
            KroLog("No voltage data for string " + std::to_string(stringNumber), kltError);
            AppendError(FErrors, "No voltage data for string ", stringNumber);
            usable = false;
        }
        if (!current || current->GetData().Count() == 0) {
            KroLog("No current data for string " + std::to_string(stringNumber), kltError);
            AppendError(FErrors, "No current data for string ", stringNumber);
            usable = false;
        }
        // A string without a current series is never usable, which makes the dereference valid
        // here.
        if (usable)
            CalculateEnergy(summary, voltages, *current);

        // These need voltage samples alone, so they are filled even when the current is missing or
        // there is a single sample.
        if (voltageCount > 0) {
            summary.SetStartVoltage(FirstValue(voltages));
            summary.SetEndVoltage(LastValue(voltages));
            summary.SetMinVoltage(MinValue(voltages));
        }
        // The first ambient series serves all strings; it is not matched by string number.
        if (FData.StrTemps().Count() > 0) {
            const TSensorData &ambient = *FData.StrTemps().GetItem(0);
            const TDeviceInputDataDetails &samples = ambient.GetData();
            summary.SetStartAmbTemp(FirstValue(ambient));
            summary.SetEndAmbTemp(LastValue(ambient));
            summary.SetAvgAmbTemp(AverageOfItems(samples, "Value", 0, samples.Count() - 1));
        }
    }
}

// Runs after all strings have been through CalculateStringData, since the longest duration is not
// final before that.
void TFalwickCalculations::CalculateDischargeSummaryInformation()
{
    // The earliest voltage sample over all strings dates the discharge. If there are no summaries
    // or no samples the current time stands in.
    std::optional<TDateTime> earliest;
    if (FSummaries.Count() > 0)
        for (const TSensorData *series : FData.StrVoltages().Records())
            for (const TDeviceInputDataDetail *sample : series->GetData().Records())
                if (!earliest || sample->GetRecordedTime() < *earliest)
                    earliest = sample->GetRecordedTime();
    FInfo.DischargeTimestamp = earliest ? *earliest : Now();

    FInfo.UseReportingDuration = FOptions.UseReportingDuration;
    FInfo.ReportingDuration = FOptions.UseReportingDuration ? FOptions.ReportingDuration : TDateTime();
    FInfo.ReportingDurationText = FOptions.UseReportingDuration ? "" : "Maximum";

    // Replaces the value set by CalculateSpan with one common to all strings. Spans of 2 and 3
    // hours without a requested duration both show 3 hours, while each string's own calculation
    // duration, and so its marks, stays as it was.
    for (TStringDischargeSummary *summary : FSummaries.Records())
        summary->SetReportingDuration(FOptions.UseReportingDuration ? FOptions.ReportingDuration
                                                                   : FInfo.LongestRawDischargeDuration);
}

void TFalwickCalculations::CalculateMonoblockPerformance()
{
    CalculateBlocks(false);
}

void TFalwickCalculations::CalculateLithiumModulePerformance()
{
    CalculateBlocks(true);
}

// Adds one block for each block-voltage series and keeps the order, even for a block that is
// skipped further on, so a position in FBlocks is also a position in MBVoltages. Alarm counts go
// into the string's summary along the way, which is why the summaries must exist already.
void TFalwickCalculations::CalculateBlocks(bool lithium)
{
    TSensorMBDatas &voltageList = FData.MBVoltages();
    TSensorMBDatas &postList = FData.PostTemperatures();
    for (int position = 0; position < voltageList.Count(); ++position) {
        const TSensorMBData &series = *voltageList.GetItem(position);
        const int blockNumber = series.GetIndex();
        const int stringNumber = series.GetStringIndex();
        TMonoblockPerformance &block = *FBlocks.Add();
        block.SetMonoblock(blockNumber);
        block.SetStringNumber(stringNumber);

        // The lithium pre-discharge lists are read by position and so have to run parallel to the
        // voltage list. A shorter list or an empty series leaves the block's pre-discharge value
        // unset.
        if (lithium) {
            TSensorMBDatas &preVoltages = FData.LithiumPreDischargeMBVoltages();
            if (position < preVoltages.Count() && preVoltages.GetItem(position)->GetData().Count() > 0)
                block.SetPreVoltage(FirstValue(*preVoltages.GetItem(position)));
            TSensorMBDatas &preTemps = FData.LithiumPreDischargePostTemperatures();
            if (position < preTemps.Count() && preTemps.GetItem(position)->GetData().Count() > 0)
                block.SetPreTemp(Temperature(FirstValue(*preTemps.GetItem(position))));
        }

        TStringDischargeSummary *summary = FindSummary(stringNumber);
        if (!summary) {
            // Later blocks still get their results; this one keeps its place
            // so that results stay at the positions of the series.
            KroLog("Cannot find string summary data for monoblock " + std::to_string(blockNumber) + " on string " +
                       std::to_string(stringNumber),
                   kltError);
            continue;
        }
        // Counted before the samples are checked, so a block without samples is still part of the
        // total behind the percentage in CalculateStringMBStats.
        summary->SetMBCount(summary->GetMBCount() + 1);

        const TDeviceInputDataDetails &samples = series.GetData();
        if (samples.Count() == 0) {
            summary->SetNumMBWithErrors(summary->GetNumMBWithErrors() + 1);
            block.SetAlarm(true);
            KroLog("No Monoblock Voltages Available for string " + std::to_string(stringNumber) + " monoblock " +
                       std::to_string(blockNumber),
                   kltError);
            continue;
        }

        block.SetStartVoltage(FirstValue(series));
        block.SetEndVoltage(LastValue(series));
        const double minimum = MinValue(series);
        block.SetMinVoltage(minimum);
        // Stays at the marker unless both operands are valid. An end voltage of 12.1 with a
        // minimum of 11.8 gives 0.3.
        block.SetEndMinusMinVoltage(NotSet);
        if (IsMeasValid(minimum) && IsMeasValid(block.GetEndVoltage()))
            block.SetEndMinusMinVoltage(block.GetEndVoltage() - minimum);

        const TDeviceInputDataHeader *header = series.GetDataHeader();
        const double lowLimit = header ? header->GetLowLimit() : NotSet;
        block.SetMinVLimit(lowLimit);
        if (IsMeasValid(lowLimit)) {
            summary->SetMBLowVLimit(lowLimit);
            // The comparison is strict: with a limit of 10.5 a minimum of 10.5 raises nothing, and
            // 10.4 raises the alarm.
            if (IsMeasValid(minimum) && lowLimit > minimum) {
                summary->SetHasAlarms(true);
                summary->SetNumMBBelowVLimit(summary->GetNumMBBelowVLimit() + 1);
                // Builds a list such as "3, 7, 12" in the order of the series; the separator is
                // left out before the first number.
                std::string list = summary->GetMBsBelowVLimit();
                summary->SetMBsBelowVLimit(list + (list.empty() ? "" : ", ") + std::to_string(blockNumber));
                block.SetAlarm(true);
                block.SetAlarmMBVoltageOrError(true);
            }
        }

        // One reading at or below the marker is enough, and the block is counted once however many
        // there are. The same block may also have been counted as below its voltage limit.
        bool hasError = false;
        for (const TDeviceInputDataDetail *sample : samples.Records())
            hasError = hasError || sample->GetValue() <= NotSet;
        if (hasError) {
            summary->SetHasAlarms(true);
            summary->SetNumMBWithErrors(summary->GetNumMBWithErrors() + 1);
            block.SetAlarm(true);
            block.SetAlarmMBVoltageOrError(true);
        }

        // The series at the same position is tried first, which normally spares the search. Its
        // identity is checked, because the two lists may differ in length or order.
        const TSensorMBData *post = nullptr;
        if (position < postList.Count() && SameBlock(*postList.GetItem(position), series))
            post = postList.GetItem(position);
        for (int i = 0; i < postList.Count() && !post; ++i)
            if (SameBlock(*postList.GetItem(i), series))
                post = postList.GetItem(i);
        if (post && post->GetData().Count() > 0) {
            const TDeviceInputDataHeader *postHeader = post->GetDataHeader();
            const double highLimit = postHeader ? postHeader->GetHighLimit() : NotSet;
            // The block shows the last reading while the alarm below looks at the highest, so a
            // block can be in alarm although its end temperature lies under the limit.
            block.SetEndPostTemp(Temperature(LastValue(*post)));
            block.SetMaxTLimit(Temperature(highLimit));
            summary->SetMBHighTLimit(block.GetMaxTLimit());
            const double highest = MaxValue(*post);
            // Compares the reading and the limit before conversion, as post temperatures are not
            // converted in place the way ambient ones are. The comparison is strict, and a missing
            // value on either side raises no alarm.
            if (IsMeasValid(highLimit) && IsMeasValid(highest) && highest > highLimit) {
                summary->SetHasAlarms(true);
                summary->SetNumMBAboveTLimit(summary->GetNumMBAboveTLimit() + 1);
                block.SetAlarm(true);
            }
        }

        // Recorded times are whole milliseconds, while start plus a fraction
        // of the span is a sum of days that rounds: within half a
        // millisecond a sample lies at that moment.
        const double start = summary->GetStartTime().Value + OneMillisecond / 2;
        // Each later match overwrites the earlier one, so with samples in ascending time the last
        // at or before the mark remains. For a start at 10:00 and a mark one hour in, samples at
        // 10:50, 11:00 and 11:10 leave the value of 11:00.
        for (const TDeviceInputDataDetail *sample : samples.Records()) {
            const double time = sample->GetRecordedTime().Value;
            if (time <= start + summary->GetTime25().Value)
                block.SetVoltageAt25(sample->GetValue());
            if (time <= start + summary->GetTime50().Value)
                block.SetVoltageAt50(sample->GetValue());
            if (time <= start + summary->GetTime75().Value)
                block.SetVoltageAt75(sample->GetValue());
        }
    }
}

// Fills the pre-discharge columns from a file, matching rows to blocks by block and string number.
// It must follow the block pass, and for a lithium system a matching row replaces the values taken
// from the pre-discharge series.
void TFalwickCalculations::ReadPreDischargeData()
{
    if (FOptions.PreDataFile.empty())
        return;
    // Holds the plain name at first, so that the log message has something to show if building the
    // full path fails.
    std::string path = FOptions.PreDataFile;
    try {
        path = PreDischargeFilePath(FOptions.DataPath, FOptions.PreDataFile);
        TPreDischargeMonoblockDatas rows;
        TItemsCSV csv;
        csv.SetFilename(path);
        csv.SetItems(&rows);
        csv.Read();
        // A row without a matching block is ignored. If two rows name the same block, the later
        // one wins.
        for (const TPreDischargeMonoblockData *row : rows.Records())
            for (TMonoblockPerformance *block : FBlocks.Records())
                if (block->GetMonoblock() == row->GetMonoblock() &&
                    block->GetStringNumber() == row->GetStringNumber()) {
                    block->SetPreVoltage(row->GetVoltage());
                    block->SetPreTemp(Temperature(row->GetTemp()));
                    block->SetPreImpedance(row->GetImpedance());
                    break;
                }
        // Set after the whole file has been read and matched; a failure is logged and the report
        // goes on without the flag.
        FInfo.PreDischargeDataAvailable = true;
    } catch (const std::exception &e) {
        KroLog("Error reading pre-discharge data " + path + " " + e.what(), kltError);
    }
}

// Averages the blocks of each string into its summary and finds the blocks with the highest and
// lowest end voltage. It runs after ReadPreDischargeData so that the pre-discharge means include
// the file's values.
void TFalwickCalculations::CalculateStringMBStats()
{
    // Holds the number of valid end voltages of the string handled last; it stays 0 when there are
    // no summaries.
    int lastValidEnds = 0;
    for (TStringDischargeSummary *summaryRecord : FSummaries.Records()) {
        TStringDischargeSummary &summary = *summaryRecord;
        TMean start, end, minimum, endTemp, preVoltage, preTemp, preImpedance, at25, at50, at75;
        double highest = NotSet, lowest = NotSet;
        int highestAt = -1, lowestAt = -1;
        for (int position = 0; position < FBlocks.Count(); ++position) {
            const TMonoblockPerformance &block = *FBlocks.GetItem(position);
            if (block.GetStringNumber() != summary.GetStringNumber())
                continue;
            start.Add(block.GetStartVoltage());
            end.Add(block.GetEndVoltage());
            minimum.Add(block.GetMinVoltage());
            endTemp.Add(block.GetEndPostTemp());
            preVoltage.Add(block.GetPreVoltage());
            preTemp.Add(block.GetPreTemp());
            preImpedance.Add(block.GetPreImpedance());
            at25.Add(block.GetVoltageAt25());
            at50.Add(block.GetVoltageAt50());
            at75.Add(block.GetVoltageAt75());
            const double value = block.GetEndVoltage();
            // Skips just the search for the extremes; the block's other readings have already been
            // added above.
            if (!IsMeasValid(value))
                continue;
            // The negative position lets the first valid value in, and the strict comparisons keep
            // the earlier of two equal blocks. End voltages 11.9, 12.1 and 12.1 give the lowest at
            // position 0, the highest at position 1 and a spread of 0.2.
            if (highestAt < 0 || value > highest) {
                highest = value;
                highestAt = position;
            }
            if (lowestAt < 0 || value < lowest) {
                lowest = value;
                lowestAt = position;
            }
        }
        // These are positions in FBlocks, not block numbers, and are -1 when the string has no
        // valid end voltage.
        summary.SetMaxEndMB(highestAt);
        summary.SetMinEndMB(lowestAt);
        summary.SetEndMBVar(highestAt < 0 ? NotSet : highest - lowest);
        // With 3 of 24 blocks below the limit this gives 12.5. A string without blocks keeps the 0
        // set by CalculateStringData.
        if (summary.GetMBCount() != 0)
            summary.SetNumMBBelowVLimitPercentage(
                static_cast<float>(100.0 * summary.GetNumMBBelowVLimit() / summary.GetMBCount()));

        // With no valid reading the setter is not called, and the summary field keeps the value it
        // had.
        const auto byCount = [](const TMean &mean, auto set) {
            if (mean.Count != 0)
                set(mean.Sum / mean.Count);
        };
        // A sum other than zero implies at least one reading, so the division is defined here too.
        const auto bySum = [](const TMean &mean, auto set) {
            if (mean.Sum != 0)
                set(mean.Sum / mean.Count);
        };
        byCount(start, [&](double v) { summary.SetAvgMBStartVoltage(v); });
        byCount(end, [&](double v) { summary.SetAvgMBEndVoltage(v); });
        byCount(minimum, [&](double v) { summary.SetAvgMBMinVoltage(v); });
        byCount(endTemp, [&](double v) { summary.SetAvgMBEndTemp(v); });
        byCount(preVoltage, [&](double v) { summary.SetAvgMBPreVoltage(v); });
        byCount(preTemp, [&](double v) { summary.SetAvgMBPreTemp(v); });
        byCount(preImpedance, [&](double v) { summary.SetAvgMBPreImpedance(v); });
        bySum(at25, [&](double v) { summary.SetAvgMBVoltageAt25(v); });
        bySum(at50, [&](double v) { summary.SetAvgMBVoltageAt50(v); });
        bySum(at75, [&](double v) { summary.SetAvgMBVoltageAt75(v); });
        lastValidEnds = end.Count;
    }
    FInfo.MonoblocksPerString = lastValidEnds;
}

void TFalwickCalculations::CalculateInfoLast()
{
    // Cleared first, so a repeated call does not list strings twice. The numbers follow the order
    // of the voltage series, and without series the count is 0.
    FInfo.Strings.clear();
    for (const TSensorData *series : FData.StrVoltages().Records())
        FInfo.Strings.push_back(series->GetStringIndex());
    FInfo.NumberOfStrings = static_cast<int>(FInfo.Strings.size());
}

} // namespace reports
