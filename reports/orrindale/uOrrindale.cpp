/*
 * Builds the ohmic value report of one site and writes it as a PDF or CSV file. ParseParameters
 * fills FParams and must run before Generate, which drives the rest. Generate loads monoblock
 * impedances, their changes and string temperatures from the database, from saved data files or
 * from random numbers, and saves them as data files. It then puts the user's limits on them,
 * analyses them string by string into alarm and summary lists, and hands everything to a writer.
 * The steps work on shared member lists, so their order decides what each one sees.
 */
#include "reports/orrindale/uOrrindale.h"
#include "reports/uReportUtils.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroUtils.h"
#include "model/sites/uSiteInfo.h"
#include "reports/falwick/uFalwickRawData.h"
#include "reports/orrindale/uOrrindaleCSV.h"
#include "reports/orrindale/uOrrindaleDataModule.h"
#include "reports/uConfigurationDetails.h"
#include "reports/uItemsCSV.h"
#include "model/rules/uItemUtils.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "server/engine/uVeltoServerEngine.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <random>

using namespace kroshare;
using namespace model;
using namespace server;

namespace reports {

namespace {

constexpr const char *Section = "Orrindale";
// Stands for a limit that was not given; ApplyReportLimits relies on IsMeasValid to tell it from a
// real one.
constexpr float NoValue = -1000000;

// Reads a number strictly: the whole text has to parse, so "1.5" gives 1.5, while an absent key,
// "1,5", "1.5%" or a number too large for a float gives NoValue. The decimal sign is a point
// whatever the locale, because from_chars ignores it.
float ReadFloat(const TIniFile &parameters, std::string_view key)
{
    const std::string text = parameters.ReadString(Section, key, "");
    float value = NoValue;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() ? value : NoValue;
}

// A key that is absent reads as "0", so every flag is off unless the parameters turn it on.
bool ReadFlag(const TIniFile &parameters, std::string_view key)
{
    return BoolFromString(parameters.ReadString(Section, key, "0"), false);
}

} // namespace

// Covers just the values in the report's own section. The period and the format are added by
// ParseParameters, the site name and string count by ReadSiteConfiguration. With an empty section
// the result is string 1, read from the database, with flags off and limits at NoValue.
TOrrindaleParameters ReadOrrindaleParameters(const TIniFile &parameters)
{
    TOrrindaleParameters result;
    result.MBStrings = parameters.ReadString(Section, "MBStrings", "1");
    result.PointsToAverage = parameters.ReadInteger(Section, "PointsToAverage", 0);
    // Keys match without regard to case, so the client's "DataSource" is
    // read here too.
    result.DataSource = parameters.ReadInteger(Section, "Datasource", 2);
    result.TemperatureType = parameters.ReadInteger(Section, "Temperature type", 0);
    result.ShowMinMax = ReadFlag(parameters, "ShowMinMax");
    result.ShowOutside = ReadFlag(parameters, "ShowOutside");
    TLimits &limits = result.UserLimits;
    limits.Enabled = ReadFlag(parameters, "Limits enabled");
    limits.ImpLowLimit = ReadFloat(parameters, "Impedance low limit");
    limits.ImpHighLimit = ReadFloat(parameters, "Impedance high limit");
    limits.VoltLowLimit = ReadFloat(parameters, "Voltage low limit");
    limits.VoltHighLimit = ReadFloat(parameters, "Voltage high limit");
    limits.ImpBase = ReadFloat(parameters, "Impedance base");
    limits.TotalChangeLimit = ReadFloat(parameters, "Total change limit");
    limits.PeriodChangeLimit = ReadFloat(parameters, "Period change limit");
    return result;
}

// The absolute limits and the base replace the loaded ones when the user enabled custom limits; a
// key left out then puts NoValue over the loaded figure. The change limits are set on every delta
// regardless of that flag, since they come from the parameters alone. One period limit serves both
// directions: 1.5 becomes -1.5 to 1.5.
void OverwriteLimits(const TLimits &limits, TMBImpedances &impedances, TMBImpedanceDeltas &deltas)
{
    if (limits.Enabled)
        for (TMBImpedance *impedance : impedances.Records()) {
            impedance->SetBaseImpedance(limits.ImpBase);
            impedance->SetLowLimitImpedance(limits.ImpLowLimit);
            impedance->SetHighLimitImpedance(limits.ImpHighLimit);
            impedance->SetLowLimitVoltage(limits.VoltLowLimit);
            impedance->SetHighLimitVoltage(limits.VoltHighLimit);
        }
    for (TMBImpedanceDelta *delta : deltas.Records()) {
        if (limits.Enabled)
            delta->SetBaseImpedance(limits.ImpBase);
        delta->SetDate1ToDate2LowLimit(-limits.PeriodChangeLimit);
        delta->SetDate1ToDate2HighLimit(limits.PeriodChangeLimit);
        delta->SetBaselineToDate2Limit(limits.TotalChangeLimit);
    }
}

// Returns the number of strings over the period limit first and over the total limit second;
// Generate unpacks the pair in that order. The comparison is strict and signed, so a change equal
// to its limit does not count. Example: a string with a period change of 0.8 and a total change of
// 5.4, under a total limit of 1.5 and no period limit, adds one to the total count and nothing to
// the period count.
std::pair<int, int> ApplyReportLimits(const TLimits &limits, TStringSummaryDeltas &summaries)
{
    // A limit left at "no value" is no limit: without the validity test
    // every string with a change would count as over it.
    const auto over = [](double change, double limit) {
        return IsMeasValid(change) && IsMeasValid(limit) && change > limit;
    };
    int periodCount = 0;
    int totalCount = 0;
    for (TStringSummaryDelta *summary : summaries.Records()) {
        summary->SetTotalImpedanceDeltaLimit(limits.TotalChangeLimit);
        summary->SetDate1ToDate2ImpedanceDeltaLimit(limits.PeriodChangeLimit);
        if (over(summary->GetTotalImpedanceDelta(), summary->GetTotalImpedanceDeltaLimit()))
            ++totalCount;
        if (over(summary->GetDate1ToDate2ImpedanceDelta(), summary->GetDate1ToDate2ImpedanceDeltaLimit()))
            ++periodCount;
    }
    return {periodCount, totalCount};
}

void TOrrindale::ParseParameters(const TIniFile &parameters)
{
    TReportGenerator::ParseParameters(parameters);
    // This assignment replaces the whole structure, so the times and the format below have to be
    // set after it or they would be lost.
    FParams = ReadOrrindaleParameters(parameters);
    FReportID = parameters.ReadInteger(Section, "Report ID", 0);
    FParams.StartTime = FReportItem->GetStartTime();
    FParams.EndTime = FReportItem->GetEndTime();
    FParams.ReportFormat = FReportFormat;
}

void TOrrindale::Generate()
{
    // Checked first: another format would leave no file while the item
    // is recorded as generated.
    std::string format = FParams.ReportFormat;
    // The cast to unsigned char matters because tolower is undefined for negative values. Just the
    // local copy is lowered, so the error message shows the format as it was given.
    std::transform(format.begin(), format.end(), format.begin(), [](unsigned char c) { return std::tolower(c); });
    if (format != "pdf" && format != "csv")
        throw Exception("Report format not supported: \"" + FParams.ReportFormat + "\"");

    // Has to precede LoadData, which loops over the selected strings.
    FMBStrings.SetCommaDelimited(FParams.MBStrings);
    LoadData();
    // Saved before the limits are replaced and the analysis runs, so a later run with data source
    // 1 starts from the values as loaded and can apply other limits to them.
    WriteDataFiles();
    ReadSiteConfiguration();
    // Has to precede the analysis, which finds the alarms against these limits. Example: with
    // custom limits 1020 to 1100, a block with a minimum of 1011 is in alarm, as is one with a
    // maximum of 1110, but one that peaks at exactly 1100 is not.
    OverwriteLimits(FParams.UserLimits, FMBImpedances, FMBImpedanceDeltas);
    AnalyseData();
    // Needs the string summaries that AnalyseData has just added; run earlier, it would count
    // nothing.
    std::tie(FStringPeriodAlarmCount, FStringTotalAlarmCount) =
        ApplyReportLimits(FParams.UserLimits, FStringSummaryDeltas);
    FChargingRegime = FEngine->Statistics().GetChargingRegime(FReportItem->GetR3300ID());
    if (format == "csv")
        WriteCSV();
    else
        WritePDF();
}

// Fills the three lists that the later steps share. Source 0 draws test values, 1 reads the saved
// files and 2 queries the database; another number loads nothing.
void TOrrindale::LoadData()
{
    const int site = FReportItem->GetR3300ID();
    switch (FParams.DataSource) {
    case 0:
        LoadTestData();
        break;
    case 1:
        ReadDataFiles();
        break;
    case 2:
        // The results of all selected strings gather in the same three lists, in the order the
        // strings were given.
        for (int i = 0; i < FMBStrings.Count(); ++i) {
            const int stringNumber = FMBStrings.Get(i);
            FEngine->Statistics().GetMBImpedancesForDateRange(site, stringNumber, FParams.StartTime, FParams.EndTime,
                                                              FMBImpedances, true);
            FEngine->Statistics().GetMBImpedanceDeltasForDateRange(
                site, stringNumber, FParams.StartTime, FParams.EndTime, FMBImpedanceDeltas, FParams.PointsToAverage);
            FEngine->Statistics().GetStringTemperatureForDates(site, stringNumber, FParams.StartTime, FParams.EndTime,
                                                               FStringTemperatures);
        }
        break;
    default:
        break;
    }
}

// Seeded anew on each run, so two runs give different figures. Monoblocks are made for strings 1
// to 4 whatever the selection; the selection affects the temperatures alone.
void TOrrindale::LoadTestData()
{
    std::mt19937 generator{std::random_device{}()};
    // Draws from 0 to n - 1, both included: 1880 + rnd(40) lies between 1880 and 1919.
    const auto rnd = [&generator](int n) { return std::uniform_int_distribution<int>(0, n - 1)(generator); };
    const TDateTime firstDate = EncodeDate(2008, 1, 1);
    const TDateTime secondDate = EncodeDate(2008, 6, 1);
    constexpr int MonoblocksPerString = 32;
    for (int stringNumber = 1; stringNumber <= 4; ++stringNumber) {
        for (int i = 1; i <= MonoblocksPerString; ++i) {
            // Numbers run on across strings: string 2 starts at 33 and string 4 ends at 128.
            const int mbNum = (stringNumber - 1) * MonoblocksPerString + i;
            TMBImpedance &mb = *FMBImpedances.Add();
            mb.SetStringNum(stringNumber);
            mb.SetMBNum(mbNum);
            mb.SetBaseImpedance(1900);
            mb.SetMinDate(firstDate + rnd(365));
            mb.SetMaxDate(secondDate + rnd(365));
            // The ranges keep the minimum (at most 1919) below both the maximum (at least 1950)
            // and the dated value (at least 1930). The dated value can reach 1959 and so exceed
            // the maximum.
            mb.SetMinImpedance(1880 + rnd(40));
            mb.SetMaxImpedance(1950 + rnd(30));
            mb.SetDateImpedance(1930 + rnd(30));
            // Dividing by 1000.0 keeps the fraction; an integer divisor would reduce every draw to
            // 0. The result runs from 13.2 to 13.399, so some minima fall below the low limit of
            // 13.3 set further down.
            mb.SetMinVoltage(13.2 + rnd(200) / 1000.0);
            mb.SetMaxVoltage(13.6 + rnd(200) / 1000.0);
            mb.SetDateVoltage(13.4 + rnd(300) / 1000.0);
            mb.SetMinTemperature(20 + rnd(3));
            mb.SetMaxTemperature(20 + rnd(3));
            mb.SetDateTemperature(20 + rnd(3));
            // The limits come to 2470 and 1330, so no drawn impedance lies outside them.
            mb.SetHighLimitImpedance(1.3 * 1900);
            mb.SetLowLimitImpedance(0.7 * 1900);
            mb.SetHighLimitVoltage(13.9);
            mb.SetLowLimitVoltage(13.3);
            mb.EndUpdate();

            TMBImpedanceDelta &delta = *FMBImpedanceDeltas.Add();
            delta.SetStringNum(stringNumber);
            delta.SetMBNum(mbNum);
            delta.SetBaseImpedance(1900);
            delta.SetDate1AvgImpedance(1910 + rnd(30));
            delta.SetDate2AvgImpedance(1950 + rnd(30));
            delta.SetDate1Temperature(20 + rnd(3));
            delta.SetDate2Temperature(20 + rnd(3));
            delta.SetDate1ToDate2Delta(rnd(10));
            delta.SetBaselinetoDate2Delta(5 + rnd(10));
            // OverwriteLimits replaces this limit and the next before the analysis, so 5 and 30
            // reach just the data files.
            delta.SetDate1ToDate2HighLimit(5);
            delta.SetBaselineToDate2Limit(30);
            delta.EndUpdate();
        }
    }
    for (int i = 0; i < FMBStrings.Count(); ++i) {
        TStringTemperature &temperature = *FStringTemperatures.Add();
        temperature.SetStringNum(FMBStrings.Get(i));
        temperature.SetDate1(FParams.StartTime);
        temperature.SetDate2(FParams.EndTime);
        temperature.SetAmbient1(20 + rnd(3));
        temperature.SetAmbient2(20 + rnd(3));
        temperature.EndUpdate();
    }
}

// Report ID 7 gives "7TMBImpedances.csv" in FPath, which must end in a separator as none is added.
// A fixed report ID lets a later run find the files again; with an ID of 0 the report item's own
// ID is used, which differs from item to item.
std::string TOrrindale::DataFileName(const char *listName) const
{
    const int number = FReportID != 0 ? FReportID : FReportItem->GetReportItemID();
    return FPath + std::to_string(number) + listName + ".csv";
}

void TOrrindale::ReadDataFiles()
{
    // A file missing or malformed fails the run here, before the data files
    // are written again, so they stay as they were.
    TItemsCSV reader;
    // The first entry spells out its type so that the braced list can be deduced; the others
    // convert to it. The names must match those in WriteDataFiles, or saved files would not be
    // found.
    for (auto [list, name] : {std::pair<TItems *, const char *>{&FMBImpedances, "TMBImpedances"},
                              {&FMBImpedanceDeltas, "TMBImpedanceDeltas"},
                              {&FStringTemperatures, "TStringTemperatures"}}) {
        reader.SetItems(list);
        reader.SetFilename(DataFileName(name));
        reader.Read();
    }
}

void TOrrindale::WriteDataFiles()
{
    // A failed save is logged and the report goes on from the lists in memory. The first failure
    // ends the loop, so the lists after it are not written.
    try {
        TItemsCSV writer;
        for (auto [list, name] : {std::pair<TItems *, const char *>{&FMBImpedances, "TMBImpedances"},
                                  {&FMBImpedanceDeltas, "TMBImpedanceDeltas"},
                                  {&FStringTemperatures, "TStringTemperatures"}}) {
            writer.SetItems(list);
            writer.SetFilename(DataFileName(name));
            writer.Write();
        }
    } catch (const std::exception &e) {
        LogToOSLog("Orrindale", std::string("Error when saving csv files. Exception=") + e.what(), true);
    }
}

void TOrrindale::ReadSiteConfiguration()
{
    const int site = FReportItem->GetR3300ID();
    FParams.Sitename = FEngine->Sites().GetSitename(site);
    TIntegerList strings;
    FEngine->DeviceInputs().GetNumOfStrings(site, strings);
    FParams.TotalStrings = strings.Count();
    FBatteryInfo = FEngine->Catalogue().GetBatteryTypeForR3300(site);
    FConfigurationDetails.SetBatteryType(FBatteryInfo.get());
    FConfigurationDetails.SetSiteInfo(FEngine->Sites().GetSiteInfoForR3300(site).get());
    FConfigurationDetails.SetUsedStrings(&FMBStrings);
    FEngine->DeviceInputs().GetStringDetails(site, FStringDetails);
    // AnalyseData walks this list, so sorting here puts the string summaries in string order.
    FStringDetails.SetSortFields("StringNumber");
    FStringDetails.Sort();
}

// Goes through every string of the site, not just the selected ones. A string without loaded
// values still gets its summary rows, which show dashes in place of figures.
void TOrrindale::AnalyseData()
{
    for (const TStringDetail *detail : FStringDetails.Records()) {
        TStringImpedanceData data;
        TStringImpedanceDataDelta delta;
        // The try block sits inside the loop, so a string that fails is logged and the others are
        // still analysed. Both analyses run before anything is added to the member lists, so a
        // string whose analysis throws leaves no row behind.
        try {
            data.Analyse(detail->GetStringNumber(), FMBImpedances);
            delta.Analyse(*detail, FMBImpedanceDeltas);
            MoveItems(delta.MBAlarmDeltas(), FMBAlarmDeltas);
            MoveItems(data.MBsInAlarm(), FMBAlarms);
            TStringSummaryDelta &summaryDelta = *FStringSummaryDeltas.Add();
            // The analysis objects end with this pass of the loop, so their summaries are copied
            // into records of the member lists.
            summaryDelta.Assign(delta.StringSummary());
            summaryDelta.EndUpdate();
            TStringSummary &summary = *FStringSummaries.Add();
            summary.Assign(data.StringSummary());
            summary.EndUpdate();
        } catch (const std::exception &e) {
            Log(std::string("Error in analysing monoblock data. Exception:") + e.what(), ltError);
        }
    }
}

// Every setter has to come before Report(), which lays the document out from what was set. The
// document is a reference obtained from the module, so printing happens while the module is still
// in scope.
void TOrrindale::WritePDF()
{
    TOrrindaleDataModule module;
    std::vector<int> strings;
    for (int i = 0; i < FMBStrings.Count(); ++i)
        strings.push_back(FMBStrings.Get(i));
    module.SetMBStrings(strings);
    module.SetMBAlarms(FMBAlarms);
    module.SetMBAlarmDeltas(FMBAlarmDeltas);
    module.SetMBImpedances(FMBImpedances);
    module.SetMBImpedanceDeltas(FMBImpedanceDeltas);
    module.SetStringSummaryDeltas(FStringSummaryDeltas);
    module.SetStringSummaries(FStringSummaries);
    module.SetStringTemperatures(FStringTemperatures);
    module.SetBatteryInfo(FBatteryInfo.get());
    module.SetConfigurationDetails(FConfigurationDetails);
    module.SetCompanyLogo(FCompanyLogo);
    module.SetLogoBitmap(FLogoBitmap);
    module.SetUserNote(NoteLines(FReportItem->GetUserNote()));
    module.SetChargingRegime(FChargingRegime);
    module.SetParams(FParams, FStringPeriodAlarmCount, FStringTotalAlarmCount);
    module.SetStringDetails(FStringDetails);
    // The document is laid out on first use, after the last setter: the
    // fonts go on it and its charts then.
    TReportDocument &document = module.Report();
    for (QCustomPlot *chart : module.Charts())
        SetChartFont(*chart);
    SetFont(document);
    PrintReport(document);
}

// Takes the same lists and alarm counts as the PDF but no logos, charging regime, configuration
// details or string details. CreateCSVReport comes last because it writes out what the setters
// supplied.
void TOrrindale::WriteCSV()
{
    TOrrindaleCSV csv;
    csv.SetMBStrings(FMBStrings);
    csv.SetMBAlarms(FMBAlarms);
    csv.SetMBAlarmDeltas(FMBAlarmDeltas);
    csv.SetMBImpedances(FMBImpedances);
    csv.SetMBImpedanceDeltas(FMBImpedanceDeltas);
    csv.SetStringSummaryDeltas(FStringSummaryDeltas);
    csv.SetStringSummaries(FStringSummaries);
    csv.SetStringTemperatures(FStringTemperatures);
    csv.SetBatteryInfo(FBatteryInfo.get());
    csv.SetParams(FParams, FStringPeriodAlarmCount, FStringTotalAlarmCount);
    csv.SetUserNote(NoteLines(FReportItem->GetUserNote()));
    csv.SetUseUnicode(FUseUnicode);
    csv.CreateCSVReport(FOutputFileName);
}

} // namespace reports
