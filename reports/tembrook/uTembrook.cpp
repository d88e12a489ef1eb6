/*
 * Drives the string history report from its parameters to a printed document or a raw data file.
 * Generate either builds the raw lines or picks the lithium or lead-acid module, which
 * GatherReport fills through its setters, string by string, from one TMBStringFloatData.
 * FReportItem carries the period and is rewritten when the total history is asked for; the
 * discharge search, the calculations and the site-log query use the period it holds when they run,
 * so their order matters. Errors while gathering end up in the printed report, whereas the raw
 * data path logs them and throws them on.
 */
#include "reports/tembrook/uTembrook.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroLog.h"
#include "model/inputs/uDeviceInput.h"
#include "model/jobs/uReportItem.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDischargeSummaryHeader.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uFailureType.h"
#include "model/sites/uSiteInfo.h"
#include "model/sites/uSiteLog.h"
#include "model/topology/uBatteryType.h"
#include "model/topology/uStringDetail.h"
#include "reports/falwick/uFalwickRawData.h"
#include "reports/uSaveReportLines.h"
#include "reports/tembrook/uLithiumTembrookDataModule.h"
#include "reports/tembrook/uMBStringFloatData.h"
#include "reports/tembrook/uTembrookDataModule.h"
#include "reports/tembrook/uTembrookRawData.h"
#include "reports/uConfigurationDetails.h"
#include "server/alarms/uDischargeSummary.h"
#include "model/rules/uItemUtils.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "server/engine/uVeltoServerEngine.h"

#include <algorithm>
#include <iostream>
#include <memory>

using namespace kroshare;
using namespace model;
using namespace server;

namespace reports {

namespace {

constexpr const char *RawDataApplicationName = "Velto Raw Discharge Report";
// The monitor type and subtype of a lithium system.
constexpr int LithiumMonitorType = 2;
constexpr int LithiumMonitorSubType = 1;
// Site-log categories.
constexpr int MonoblockReplacement = 2;
constexpr int StringReplacement = 3;

void Console(const std::string &line)
{
    // Flushed with each line, so progress shows while a long calculation runs.
    std::cout << line << std::endl;
}

std::vector<int> Numbers(const TIntegerList &list)
{
    std::vector<int> numbers;
    for (int i = 0; i < list.Count(); ++i)
        numbers.push_back(list.Get(i));
    return numbers;
}

// Copies of the string's activities.
void ActivitiesOfString(const TDischargeActivities &all, int stringNumber, TDischargeActivities &activities)
{
    // Adds to the target without clearing it, so the caller passes an empty list. The originals
    // stay in the full list, which the report module gets as well.
    for (const TDischargeActivity *activity : all.Records())
        if (activity->GetStringNumber() == stringNumber) {
            TDischargeActivity &copy = *activities.Add();
            copy.Assign(*activity);
            copy.EndUpdate();
        }
}

} // namespace

// Turns the two percentages into ohmic limits relative to the mean baseline. A sum of 12.0 over 3
// baselines gives 4.0, so 25 and 50 percent yield 5.0 and 6.0; a negative percentage gives a limit
// below the baseline. Without baselines both are -1000000, which also avoids a division by zero.
std::pair<double, double> BatteryLifeLimits(double baselineSum, int baselineCount, int percent1, int percent2)
{
    if (baselineCount <= 0)
        return {-1000000, -1000000};
    const auto baseline = static_cast<float>(baselineSum / baselineCount);
    return {baseline * (1 + percent1 / 100.0), baseline * (1 + percent2 / 100.0)};
}

std::pair<TDateTime, TDateTime> TotalHistoryPeriod(const std::vector<TDateTime> &firstMeasurements, TDateTime now)
{
    // A start value a year ahead, which a real first measurement undercuts.
    TDateTime earliest = now + 365.0;
    bool found = false;
    for (const TDateTime first : firstMeasurements) {
        // Zero or less means the string has no measurement; taken as a date, it would pull the
        // start back to the beginning of the calendar.
        if (first.Value > 0 && first < earliest) {
            earliest = first;
            found = true;
        }
    }
    // Ends at the coming midnight so that today is included. With firsts of 0, 45000.5 and
    // 44990.25 and a present time of 45100.6, the period runs from 44990.25 to 45101.0. With no
    // measurement it starts now.
    return {found ? earliest : now, StartOfTheDay(now) + 1.0};
}

void TTembrook::ParseParameters(const TIniFile &parameters)
{
    // Runs first, because the period widened to whole days below is read from FReportItem.
    TReportGenerator::ParseParameters(parameters);
    FParameters = ReadTembrookParameters(parameters);
    FReportItem->SetStartTime(StartOfTheDay(FReportItem->GetStartTime()));
    FReportItem->SetEndTime(SetToEndOfDay(FReportItem->GetEndTime()));
}

void TTembrook::Generate()
{
    // Parsed before the branch, since both forms of the report work on FStrings.
    FStrings.SetCommaDelimited(FParameters.MBStrings);
    if (FParameters.RawDataFormat) {
        BuildRawDataReport();
        return;
    }
    const std::unique_ptr<TCvR3300> controller = FEngine->Sites().GetR3300(FReportItem->GetR3300ID());
    // A controller that is not found gets the lead-acid layout.
    const bool lithium = controller && controller->GetMonitorType() == LithiumMonitorType &&
                         controller->GetMonitorSubType() == LithiumMonitorSubType;
    if (lithium) {
        TdmLithiumTembrook module;
        GenerateReport(module);
    } else {
        TdmTembrook module;
        GenerateReport(module);
    }
}

// Prints a document even when gathering fails: the module keeps what was set before the exception,
// and the message goes into the report's error text.
void TTembrook::GenerateReport(TdmTembrook &module)
{
    std::string errors;
    try {
        GatherReport(module, errors);
    } catch (const std::exception &e) {
        Log(e.what(), ltError);
        // Appended, so remarks gathered before the exception are kept.
        errors += std::string(" - ") + e.what();
    }
    module.SetErrors(errors);
    module.SetUserNote(FReportItem->GetUserNote());
    FReplacedBatteries.clear();
    // The document is laid out on first use, after the last setter, and
    // makes the charts anew: the fonts go on it and its charts then.
    TReportDocument &document = module.Report();
    for (QCustomPlot *chart : module.Charts())
        SetChartFont(*chart);
    SetFont(document);
    PrintReport(document);
}

void TTembrook::GatherReport(TdmTembrook &module, std::string &errors)
{
    const int site = FReportItem->GetR3300ID();
    FSiteName = FEngine->Sites().GetSitename(site);
    TStringDetails details;
    FEngine->DeviceInputs().GetStringDetails(site, details);
    module.SetStringDetails(details);
    const bool hasImpedance = FEngine->DeviceInputs().GetSiteImpedance(site);
    const bool hasPostTemperature = FEngine->DeviceInputs().GetSitePostTemperature(site);
    const int chargingRegime = FEngine->Statistics().GetChargingRegime(site);
    const std::unique_ptr<TBatteryType> batteryType = FEngine->Catalogue().GetBatteryTypeForR3300(site);
    const std::unique_ptr<TSiteInfo> siteInfo = FEngine->Sites().GetSiteInfoForR3300(site);
    TConfigurationDetails configuration;
    configuration.SetSiteInfo(siteInfo.get());
    configuration.SetBatteryType(batteryType.get());
    configuration.SetUsedStrings(&FStrings);
    // The site name is set before throwing because GenerateReport catches this and still prints;
    // the page then names the site next to the message.
    if (!siteInfo) {
        module.SetSiteName(FSiteName);
        throw Exception("No site information. Please edit site and configure installation date and battery "
                        "details.");
    }
    // Has to come before the report item is handed over and the discharges are sought, as both use
    // the period set here.
    if (FParameters.TotalHistory)
        SetTotalHistoryPeriod();
    // Indexed by block number: numbers may leave gaps between strings.
    FReplacedBatteries.assign(static_cast<std::size_t>(HighestMonoblock(configuration)) + 1, false);

    module.SetNumberOfStrings(FStrings.Count());
    module.SetStrings(Numbers(FStrings));
    module.SetTotalHistory(FParameters.TotalHistory);
    module.SetFilterDischarges(FParameters.FilterDischarges);
    module.SetReportItem(*FReportItem);
    module.SetHasImpedance(hasImpedance);
    module.SetHasPostTemperature(hasPostTemperature);
    // Fills FActivities, which the module receives below and the loop filters for each string.
    FindDischarges();
    module.SetSiteName(FSiteName);
    module.SetChargingRegime(chargingRegime);
    module.SetShowMonoblockDetail(FParameters.ShowMonoblockDetail);
    module.SetUseUnicode(FUseUnicode);
    module.SetShowAlarms(FParameters.ShowAlarms);
    module.SetLogoBitmap(FLogoBitmap);
    module.SetCompanyLogo(FCompanyLogo);
    module.SetConfigurationDetails(configuration);
    module.SetDischargeActivities(FActivities);
    module.SetTemperatureType(FParameters.Fahrenheit ? ttFahrenheit : ttCelcius);

    // Every string is computed over the same period; with the whole history
    // the period is cut to the series' extent once all are known, so that
    // no string loses what lies outside another's.
    TDateTime earliestSeries = Now() + 2.0;
    // Together with the start value two days ahead, this lets the first series replace both ends.
    // If no string has a series, neither test after the loop passes and the period stays as it
    // was.
    TDateTime latestSeries{};
    const TDateTime start = FReportItem->GetStartTime();
    const TDateTime end = FReportItem->GetEndTime();
    double baselineSum = 0;
    int baselineCount = 0;
    // Shared by all strings, and each Execute overwrites its results, so everything about a string
    // goes to the module within the same turn of the loop.
    TMBStringFloatData data(*FEngine);
    for (int q = 0; q < FStrings.Count(); ++q) {
        const int number = FStrings.Get(q);
        Console("Process float data string " + std::to_string(number));
        // Stays empty when discharges are not filtered, and then no day is left out of the
        // calculation.
        TDischargeActivities activities;
        if (FParameters.FilterDischarges)
            ActivitiesOfString(FActivities, number, activities);
        data.Execute(site, number, start, end, activities, !FParameters.Fahrenheit);
        if (FParameters.TotalHistory) {
            // The mean voltage series alone decides the extent of the history; a string without
            // one leaves it unchanged.
            const auto *first = static_cast<const TDataPointWithLimits *>(MinItem(data.SummariesAvgMBV(), "Time", 0, 0));
            const auto *last = static_cast<const TDataPointWithLimits *>(MaxItem(data.SummariesAvgMBV(), "Time", 0, 0));
            if (first && last) {
                earliestSeries = std::min(earliestSeries, first->GetTime());
                latestSeries = std::max(latestSeries, last->GetTime());
            }
        }
        module.SetReportItem(*FReportItem);
        module.AddAmbientTemperatures(q, data.Temperatures());
        module.AddFloatMBVoltages(q, data.SummariesAvgMBV(), data.SummariesMBVoltage());
        module.AddImpedanceData(q, data.SummariesMBImpedance(), data.MBOhmicTrend());
        module.AddPostTemperatures(q, data.SummariesMBPostTemp(), data.MBPostTemperatures());
        module.AddCurrents(q, data.RawCurrents(), data.SummaryCurrent().GetLowLimit(),
                           data.SummaryCurrent().GetHighLimit());
        if (FParameters.ShowAlarms) {
            // With 2 voltage, 1 ohmic and 3 temperature alarms the call below passes 6, 3, 3 and
            // 3.
            const int voltageOhmic = data.MBVoltAlarms() + data.MBImpAlarms();
            module.AddWarnings(q, voltageOhmic + data.MBTempAlarms(), voltageOhmic, voltageOhmic,
                               data.MBTempAlarms());
        }
        // Strings without a baseline are left out of the count. The result is a mean of string
        // means: 4.0 for a string of 24 blocks and 5.0 for one of 12 give 4.5.
        if (IsMeasValid(data.ImpedanceBaselineAverage())) {
            baselineSum += data.ImpedanceBaselineAverage();
            ++baselineCount;
        }
    }
    if (FParameters.TotalHistory) {
        // An end of the period moves only when the new time lies on the right side of the other
        // end, so the start cannot pass the end.
        if (earliestSeries < FReportItem->GetEndTime())
            FReportItem->SetStartTime(earliestSeries);
        if (latestSeries > FReportItem->GetStartTime())
            FReportItem->SetEndTime(latestSeries);
        // Handed over again because the period has changed since the loop.
        module.SetReportItem(*FReportItem);
    }

    // Possible only after the loop, as the limits rest on the baselines of all strings.
    const auto [limit1, limit2] =
        BatteryLifeLimits(baselineSum, baselineCount, FParameters.BaselineLimit1, FParameters.BaselineLimit2);
    module.UpdateBatteryLifeChart(FParameters.BaselineLimit1, FParameters.BaselineLimit2, limit1, limit2);

    // By now the start is that of the earliest series, so data older than the installation date
    // shows up here. It is only a remark: the report goes on.
    if (FParameters.TotalHistory && FReportItem->GetStartTime() < siteInfo->GetDateOfInstallation())
        errors += " - Installation date incorrect for site";

    TSiteLogs logs;
    // Uses the period as cut above, so entries are sought only within the history shown.
    FEngine->Catalogue().GetSiteLogs(site, FStrings, logs, FReportItem->GetStartTime(), FReportItem->GetEndTime());
    TFailureTypes failureTypes;
    FEngine->Catalogue().GetSiteLogFailureTypes(failureTypes);
    // SiteLogID settles the order of entries with the same time.
    logs.SetSortFields("Timestamp, SiteLogID");
    logs.Sort();
    module.AddSiteLogs(logs, failureTypes);
    FindReplacedBatteries(logs);
    module.AddReplacedBatteries(FReplacedBatteries);
}

// Asks for the first voltage measurement of each requested string, so the strings not in the
// report have no say in where the period starts.
void TTembrook::SetTotalHistoryPeriod()
{
    std::vector<TDateTime> firsts;
    for (int i = 0; i < FStrings.Count(); ++i)
        firsts.push_back(FEngine->Statistics().GetFirstVoltageMeassurement(FReportItem->GetR3300ID(), FStrings.Get(i)));
    const auto [start, end] = TotalHistoryPeriod(firsts, Now());
    FReportItem->SetStartTime(start);
    FReportItem->SetEndTime(end);
}

// Goes through all strings of the site, not just the requested ones. Activities are added to
// FActivities without clearing it, so this may run only once per report; each of the two report
// forms calls it once.
void TTembrook::FindDischarges()
{
    Console("Find discharge headers");
    TIntegerList strings;
    TIntegerList ranges;
    FEngine->DeviceInputs().GetStringsAndMonoblockForSite(FReportItem->GetR3300ID(), strings, ranges);
    for (int i = 0; i < strings.Count(); ++i)
        GetStringActivity(strings.Get(i));
    Console("Sort discharges");
    // Sorted once all strings are in, which puts the discharges of different strings in one time
    // order; the string number settles equal start times.
    FActivities.SetSortFields("R3300ID, StartTime, StringNumber");
    FActivities.Sort();
}

void TTembrook::GetStringActivity(int stringNumber)
{
    const int site = FReportItem->GetR3300ID();
    TDeviceInputDataHeaders summaries;
    GetStringDischargeSummaries(*FEngine, site, stringNumber, FReportItem->GetStartTime(),
                                FReportItem->GetEndTime(), summaries);
    for (int i = 0; i < summaries.Count(); ++i) {
        // The cast is unchecked and relies on GetStringDischargeSummaries delivering nothing but
        // discharge summary headers.
        const auto *summary = static_cast<const TDischargeSummaryHeader *>(summaries.GetItem(i));
        TDischargeActivity &activity = *FActivities.Add();
        activity.SetStringNumber(stringNumber);
        activity.SetR3300ID(site);
        activity.SetStartTime(summary->GetStartTime());
        activity.SetEndTime(summary->GetEndTime());
        // A span in days: a discharge of three hours is 0.125.
        activity.SetDuration(TDateTime(summary->GetEndTime() - summary->GetStartTime()));
        // A block that breaks both limits is counted twice.
        activity.SetAlarms(summary->GetMBsBelowVLimit() + summary->GetMBsAboveTLimit());
        activity.EndUpdate();
    }
}

// Finds the highest block number of the site and, on the way, gives the configuration its strings
// and block ranges. The result sizes FReplacedBatteries; a site without ranges gives 0.
int TTembrook::HighestMonoblock(TConfigurationDetails &configuration)
{
    TIntegerList strings;
    TIntegerList ranges;
    FEngine->DeviceInputs().GetStringsAndMonoblockForSite(FReportItem->GetR3300ID(), strings, ranges);
    configuration.SetStringAndMonoblockNumbers(&strings, &ranges);
    int highest = 0;
    // The ranges are pairs of first and last block: 1, 24, 25, 48 describes two strings and gives
    // 48. The condition drops an unpaired last number, and a pair whose end lies before its start
    // is skipped.
    for (int i = 0; i + 1 < ranges.Count(); i += 2)
        if (ranges.Get(i + 1) >= ranges.Get(i))
            highest = std::max(highest, ranges.Get(i + 1));
    return highest;
}

void TTembrook::FindReplacedBatteries(const TSiteLogs &logs)
{
    std::fill(FReplacedBatteries.begin(), FReplacedBatteries.end(), false);
    // The vector has one entry more than the highest block number, so a block's number is its
    // index and entry 0 is never marked.
    const int highest = static_cast<int>(FReplacedBatteries.size()) - 1;
    const auto mark = [&](int from, int to) {
        // Cut to the blocks that exist: with a highest block of 48, a range of 45 to 60 marks 45
        // to 48, and a log entry with block 0 marks nothing.
        for (int block = std::max(from, 1); block <= std::min(to, highest); ++block)
            FReplacedBatteries[static_cast<std::size_t>(block)] = true;
    };
    for (const TSiteLog *log : logs.Records()) {
        if (log->GetLogType() == MonoblockReplacement) {
            mark(log->GetMonoblockNumber(), log->GetMonoblockNumber());
        } else if (log->GetLogType() == StringReplacement) {
            // If the lookup leaves these at 0, the range is 0 to 0 and no block is marked.
            int lowest = 0;
            int highestOfString = 0;
            FEngine->DeviceInputs().GetMonoblockRangeForString(FReportItem->GetR3300ID(), log->GetStringNumber(),
                                                               lowest, highestOfString);
            mark(lowest, highestOfString);
        }
    }
}

// Makes the raw data file in place of a document, so none of the report modules is involved.
void TTembrook::BuildRawDataReport()
{
    try {
        // The discharges of the requested period, before the whole history
        // moves it.
        FindDischarges();
        const int site = FReportItem->GetR3300ID();
        if (FParameters.TotalHistory)
            SetTotalHistoryPeriod();
        TTembrookRawDataRequest request;
        request.R3300ID = site;
        request.Start = FReportItem->GetStartTime();
        request.End = FReportItem->GetEndTime();
        request.Strings = Numbers(FStrings);
        request.FilterDischarges = FParameters.FilterDischarges;
        request.MinMax = FParameters.MinMaxRawData;
        request.Fahrenheit = FParameters.Fahrenheit;
        request.SiteName = FEngine->Sites().GetSitename(site);
        request.UserNote = FReportItem->GetUserNote();
        request.Now = Now();
        // Borrowed: the list is a member and outlives the call that reads the request.
        request.Activities = &FActivities;
        const std::vector<std::string> lines = TembrookRawDataLines(*FEngine, request, std::cout);
        const std::string file = RawDataFileName(FOutputFileName);
        SaveReportLines(lines, file);
        // Replaced only after saving has succeeded; on failure the old name stays.
        FOutputFileName = file;
    } catch (const std::exception &e) {
        LogToOSLog(RawDataApplicationName,
                   std::string("Error occurred during the building of the report. Error\"") + e.what() + "\"", true);
        // Thrown on after logging, since this path has no document to carry the message as
        // GenerateReport does.
        throw;
    }
}

} // namespace reports
