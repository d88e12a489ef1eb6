/*
 * Turns the gathered ohmic value lists into the rows of one CSV file. The setters copy everything
 * in first; Lines then builds the text in a fixed order: head, summary counts, alarms, string
 * summaries, the two monoblock tables of each chosen string and the user notes. The Add steps
 * append finished rows to one shared vector and change nothing in the object, so Lines can be
 * called again with the same result. CreateCSVReport takes those rows, puts the byte-order mark in
 * front if asked and hands them to SaveReportLines.
 */
#include "reports/orrindale/uOrrindaleCSV.h"

#include "reports/uSaveReportLines.h"
#include "reports/uCSVParser.h"
#include "reports/uReportUtils.h"
#include "model/rules/uItemUtils.h"
#include "model/rules/uMeasurementCodeConv.h"

#include <charconv>

using namespace model;

namespace reports {

namespace {

using TRow = std::vector<std::string>;

// The rows of the report all pass through here, so callers hand over plain fields and leave the
// joining into one CSV line to StringArrayToCSV.
void Add(std::vector<std::string> &lines, const TRow &row)
{
    lines.push_back(StringArrayToCSV(row));
}

// A spacer is a row with one empty field. Two of them part the report's main sections, one parts
// the blocks inside a section.
void AddEmpty(std::vector<std::string> &lines, int count = 1)
{
    for (int i = 0; i < count; ++i)
        Add(lines, {""});
}

std::string Ohmic(double value)
{
    return FloatToString(mtMBImpedance, value);
}

std::string Percent(double value)
{
    return FloatToString(1, value);
}

// A value of 0 or below counts as no date and prints "-", so the field is never left blank.
std::string Date(TDateTime value)
{
    return value.Value > 0 ? ReportFormatDate(value) : "-";
}

std::string OutOf(int count, int total)
{
    return std::to_string(count) + " out of " + std::to_string(total);
}

// The shortest text that reads back as the same single float.
std::string General(float value)
{
    // The shortest form of a single float fits well within 32 characters. to_chars ignores the
    // locale, so the decimal mark is a point, and it writes no closing zero, which is why the
    // string is built from the start and end pointers.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// Copies the records of one string, in their order, into a list of its own, so that the rows made
// from it cover that string alone. The target is not cleared; callers pass a fresh list.
template <typename TList>
void OfString(const TList &all, int stringNumber, TList &target)
{
    for (const auto *record : all.Records())
        if (record->GetStringNum() == stringNumber) {
            // Add makes the record inside the target list, so it is filled in place through the
            // reference and then closed with EndUpdate.
            auto &copy = *target.Add();
            copy.Assign(*record);
            copy.EndUpdate();
        }
}

} // namespace

// The battery type exists from the start, though empty, so AddHead can read it without a null
// check even when SetBatteryInfo was not called.
TOrrindaleCSV::TOrrindaleCSV() : FBatteryInfo(TBatteryType::Create()) {}

void TOrrindaleCSV::SetMBStrings(const TIntegerList &strings)
{
    // Cleared first, so a second call replaces the selection instead of adding to it. The order
    // given here is the order of the strings' sections in the file.
    FMBStrings.clear();
    for (int i = 0; i < strings.Count(); ++i)
        FMBStrings.push_back(strings.Get(i));
}

void TOrrindaleCSV::SetBatteryInfo(const TBatteryType *battery)
{
    // A new object on each call: null thus also drops a battery set before, and the pointer itself
    // stays non-null.
    FBatteryInfo = TBatteryType::Create();
    if (battery)
        FBatteryInfo->Assign(*battery);
}

// Both counts are numbers of strings worked out by the caller, period first. As both are int,
// swapped arguments would compile and print under each other's caption.
void TOrrindaleCSV::SetParams(const TOrrindaleParameters &parameters, int periodAlarmCount, int totalAlarmCount)
{
    FParams = parameters;
    FPeriodAlarmCount = periodAlarmCount;
    FTotalAlarmCount = totalAlarmCount;
}

std::string TOrrindaleCSV::Temperature(double value, bool withUnit) const
{
    return FormatTemperature(FParams.TemperatureType != 0, withUnit, true, static_cast<float>(value));
}

std::vector<std::string> TOrrindaleCSV::Lines() const
{
    std::vector<std::string> lines;
    // The head writes its title row without any condition, so the result has at least one line;
    // CreateCSVReport relies on that when it changes the front line.
    AddHead(lines);
    AddSummary(lines);
    AddAlarms(lines);
    AddStringSummaries(lines);
    // Both tables of a string come before the next string starts. A string without records in a
    // list adds nothing for that table, not even its heading.
    for (int stringNumber : FMBStrings) {
        AddMonoblockDetails(lines, stringNumber);
        AddMonoblockChanges(lines, stringNumber);
    }
    if (!FUserNote.empty()) {
        AddEmpty(lines, 2);
        Add(lines, {"User Notes:"});
        for (const std::string &line : FUserNote)
            Add(lines, {line});
    }
    AddEmpty(lines, 2);
    return lines;
}

void TOrrindaleCSV::CreateCSVReport(const std::string &fileName) const
{
    std::vector<std::string> lines = Lines();
    // The mark must be the very first bytes of the file, so it goes in front of the title row.
    // Only this local copy gets it; Lines stays without.
    if (FUseUnicode)
        lines.front().insert(0, "\xEF\xBB\xBF");
    SaveReportLines(lines, fileName);
}

void TOrrindaleCSV::AddHead(std::vector<std::string> &lines) const
{
    Add(lines, {"Ohmic Value Report"});
    AddEmpty(lines);
    Add(lines, {"System: ", FParams.Sitename});
    Add(lines, {"Period:", Date(FParams.StartTime) + " to " + Date(FParams.EndTime)});
    // The numbers share one field: with strings 1, 2 and 5 chosen at a site of 8, it reads "1,2,5
    // of 8".
    std::string strings;
    for (int stringNumber : FMBStrings)
        strings += (strings.empty() ? "" : ",") + std::to_string(stringNumber);
    Add(lines, {"Strings:", strings + " of " + std::to_string(FParams.TotalStrings)});
    // A key of 0 marks the empty battery type. Its three rows are written all the same, with "-"
    // as the value.
    const bool battery = FBatteryInfo->GetBatteryTypeID() > 0;
    Add(lines, {"Battery manufacturer:", battery ? FBatteryInfo->GetManufacturer() : "-"});
    Add(lines, {"Battery model:", battery ? FBatteryInfo->GetModel() : "-"});
    Add(lines, {"Battery capacity", battery ? FloatToString(0, FBatteryInfo->GetCapStd()) : "-"});
    if (FParams.UserLimits.Enabled) {
        Add(lines, {"Total Ohmic change limit", Ohmic(FParams.UserLimits.TotalChangeLimit)});
        Add(lines, {"Period Ohmic change limit", Ohmic(FParams.UserLimits.PeriodChangeLimit)});
    }
}

void TOrrindaleCSV::AddSummary(std::vector<std::string> &lines) const
{
    AddEmpty(lines, 2);
    Add(lines, {"Summary"});
    // Monoblock alarms are set against the number of ohmic value records, string counts against
    // the number of chosen strings: 3 alarms among 48 records read "3 out of 48".
    const int monoblocks = FMBImpedances.Count();
    const int strings = static_cast<int>(FMBStrings.size());
    Add(lines, {"Monoblock Ohmic value alarms:", OutOf(FMBAlarms.Count(), monoblocks)});
    Add(lines, {"Monoblock Ohmic value change alarms:", OutOf(FMBAlarmDeltas.Count(), monoblocks)});
    Add(lines, {"String monoblock average period change:", OutOf(FPeriodAlarmCount, strings)});
    Add(lines, {"String monoblock average total period change:", OutOf(FTotalAlarmCount, strings)});
}

void TOrrindaleCSV::AddAlarms(std::vector<std::string> &lines) const
{
    // Without alarms of either kind the whole section goes, heading included. With one kind only,
    // the other's table is left out by its own count check.
    if (FMBAlarms.Count() == 0 && FMBAlarmDeltas.Count() == 0)
        return;
    AddEmpty(lines, 2);
    Add(lines, {"Alarms"});
    if (FMBAlarms.Count() > 0) {
        AddEmpty(lines);
        Add(lines, {"Monoblocks Outside Limits (Ohmic Value)"});
        Add(lines, {"String", "MB#", "Ohmic Value", "Limits"});
        Add(lines, {"", "", "(uOhm)", "(uOhm)"});
        // Sorting changes the list and this method is const, so a copy is put in order, by string
        // and then by monoblock: string 1 MB# 9 comes before string 2 MB# 1.
        TMBAlarms sorted;
        sorted.Assign(FMBAlarms);
        sorted.SetSortFields("StringNum, MBNum");
        sorted.Sort();
        for (const TMBAlarm *alarm : sorted.Records())
            Add(lines, {std::to_string(alarm->GetStringNum()), std::to_string(alarm->GetMBNum()),
                        Ohmic(alarm->GetImpedance()), Ohmic(alarm->GetLowLimitImpedance()),
                        Ohmic(alarm->GetHighLimitImpedance())});
    }
    if (FMBAlarmDeltas.Count() > 0) {
        AddEmpty(lines);
        Add(lines, {"Monoblock Change Outside Limits (Ohmic Value)"});
        Add(lines, {"String", "MB#", "Period", "Limit", "Total", "Limit"});
        Add(lines, {"", "", "Change", "", "Change", ""});
        TMBAlarmDeltas sorted;
        sorted.Assign(FMBAlarmDeltas);
        sorted.SetSortFields("StringNum, MBNum");
        sorted.Sort();
        for (const TMBAlarmDelta *alarm : sorted.Records())
            Add(lines, {std::to_string(alarm->GetStringNum()), std::to_string(alarm->GetMBNum()),
                        Percent(alarm->GetPeriodChange()), Percent(alarm->GetPeriodLimit()),
                        Percent(alarm->GetTotalChange()), Percent(alarm->GetTotalLimit())});
    }
}

// Both tables have one row per record in list order. The chosen strings are not consulted here, so
// the lists alone decide which strings appear.
void TOrrindaleCSV::AddStringSummaries(std::vector<std::string> &lines) const
{
    const std::string start = Date(FParams.StartTime);
    const std::string end = Date(FParams.EndTime);
    AddEmpty(lines, 2);
    Add(lines, {"String Summaries"});
    AddEmpty(lines);
    Add(lines, {"Ohmic Values Min/Max"});
    Add(lines, {"String", "No of MBs", "Variation from Mean", "MB Min", "", "MB Max", ""});
    Add(lines, {"", "in Alarm", "                (%)", "MB#", "(uOhm)", "MB#", "(uOhm)"});
    for (const TStringSummary *summary : FStringSummaries.Records())
        Add(lines, {std::to_string(summary->GetStringNum()), std::to_string(summary->GetInAlarm()),
                    Percent(summary->GetImpedanceVariation()), std::to_string(summary->GetMinMBNum()),
                    Ohmic(summary->GetMinImpedance()), std::to_string(summary->GetMaxMBNum()),
                    Ohmic(summary->GetMaxImpedance())});
    AddEmpty(lines);
    Add(lines, {"Ohmic Value Change"});
    Add(lines, {"String", "No of MBs", "MB Avg.(uOhm)", "", "Change across Period", "MB Avg.(uOhm)", "",
                "Total Change"});
    Add(lines, {"", "in Alarm", start, end, "                 (%)", "Baseline", end, "         (%)"});
    // The Date2 average is written twice, beside the Date1 average and again beside the baseline,
    // so that each change follows the two values it belongs to.
    for (const TStringSummaryDelta *delta : FStringSummaryDeltas.Records())
        Add(lines, {std::to_string(delta->GetStringNum()), std::to_string(delta->GetMBinAlarm()),
                    Ohmic(delta->GetDate1ImpedanceAvg()), Ohmic(delta->GetDate2ImpedanceAvg()),
                    Percent(delta->GetDate1ToDate2ImpedanceDelta()), Ohmic(delta->GetBaseImpedanceAvg()),
                    Ohmic(delta->GetDate2ImpedanceAvg()), Percent(delta->GetTotalImpedanceDelta())});
}

void TOrrindaleCSV::AddMonoblockDetails(std::vector<std::string> &lines, int stringNumber) const
{
    TMBImpedances impedances;
    OfString(FMBImpedances, stringNumber, impedances);
    if (impedances.Count() == 0)
        return;
    // The unit stands once in the column heads, which is why the temperatures in the rows are
    // formatted without it.
    const std::string unit = "(" + TemperatureSymbol(FParams.TemperatureType != 0) + ")";
    AddEmpty(lines, 2);
    Add(lines, {"Monoblock Min/Max Details for String " + std::to_string(stringNumber)});
    Add(lines, {"MB#", "Baseline", "Ohmic Value", "", "Minimum Ohmic value for selected", "", "", "",
                "Maximum Ohmic value for selected", "", "", ""});
    Add(lines, {"", "", "at " + Date(FParams.EndTime), "", "Period", "", "", "", "Period", "", "", ""});
    Add(lines, {"", "(uOhm)", "(uOhm)", "(V)", "(uOhm)", "Date", "(V)", unit, "(uOhm)", "Date", "(V)", unit});
    for (const TMBImpedance *mb : impedances.Records())
        Add(lines, {std::to_string(mb->GetMBNum()), Ohmic(mb->GetBaseImpedance()), Ohmic(mb->GetDateImpedance()),
                    VoltageToString(mb->GetDateVoltage()), Ohmic(mb->GetMinImpedance()), Date(mb->GetMinDate()),
                    VoltageToString(mb->GetMinVoltage()), Temperature(mb->GetMinTemperature(), false),
                    Ohmic(mb->GetMaxImpedance()), Date(mb->GetMaxDate()), VoltageToString(mb->GetMaxVoltage()),
                    Temperature(mb->GetMaxTemperature(), false)});

    const std::string baseline = Ohmic(AverageOfItems(impedances, "BaseImpedance", 0, 0));
    const TStringSummary *summary = nullptr;
    for (const TStringSummary *candidate : FStringSummaries.Records())
        if (candidate->GetStringNum() == stringNumber)
            summary = candidate;
    // A string outside the site's strings has no summary of its own.
    if (!summary) {
        Add(lines, {"Summary", baseline, "-", "-", "-", "", "", "", "-"});
        return;
    }
    const auto extreme = [](int mbNum, float value, TDateTime date) {
        return "MB# " + std::to_string(mbNum) + " " + General(value) + "uOhm at " + Date(date);
    };
    // The empty fields keep the columns in line: the minimum text is the fifth field and the
    // maximum text the ninth, where the two groups begin in the rows above.
    Add(lines, {"Summary", baseline, Ohmic(summary->GetDateAvgImpedance()), VoltageToString(summary->GetDateAvgVoltage()),
                extreme(summary->GetMinMBNum(), summary->GetMinImpedance(), summary->GetMinDate()), "", "", "",
                extreme(summary->GetMaxMBNum(), summary->GetMaxImpedance(), summary->GetMaxDate())});
}

void TOrrindaleCSV::AddMonoblockChanges(std::vector<std::string> &lines, int stringNumber) const
{
    TMBImpedanceDeltas deltas;
    OfString(FMBImpedanceDeltas, stringNumber, deltas);
    if (deltas.Count() == 0)
        return;
    // The dashes stay when the string has no temperature record. The search comes before the heads
    // because the ambient readings are printed there, beside the two dates.
    std::string ambient1 = "-";
    std::string ambient2 = "-";
    for (const TStringTemperature *temperature : FStringTemperatures.Records())
        if (temperature->GetStringNum() == stringNumber) {
            ambient1 = Temperature(temperature->GetAmbient1(), true);
            ambient2 = Temperature(temperature->GetAmbient2(), true);
            break;
        }
    AddEmpty(lines, 2);
    Add(lines, {"Monoblock Change Details for String " + std::to_string(stringNumber)});
    Add(lines, {"MB#", "Baseline", "Ohmic Value", "", "Change across", "Total Change"});
    Add(lines, {"", "", Date(FParams.StartTime) + " " + ambient1, Date(FParams.EndTime) + " " + ambient2, "Period", ""});
    Add(lines, {"", "(uOhm)", "(uOhm)", "(uOhm)", "(%)", "(%)"});
    for (const TMBImpedanceDelta *delta : deltas.Records())
        Add(lines, {std::to_string(delta->GetMBNum()), Ohmic(delta->GetBaseImpedance()),
                    Ohmic(delta->GetDate1AvgImpedance()), Ohmic(delta->GetDate2AvgImpedance()),
                    Percent(delta->GetDate1ToDate2Delta()), Percent(delta->GetBaselinetoDate2Delta())});
    const auto average = [&deltas](const char *field) { return AverageOfItems(deltas, field, 0, 0); };
    Add(lines, {"Summary", Ohmic(average("BaseImpedance")), Ohmic(average("Date1AvgImpedance")),
                Ohmic(average("Date2AvgImpedance")), Percent(average("Date1ToDate2Delta")),
                Percent(average("BaselinetoDate2Delta"))});
}

} // namespace reports
