/*
 * Turns the copied inputs, summaries, discharges and notes into the rows of the report. Lines
 * builds them from top to bottom: the head, then AddSection once for each kind of summary, then
 * discharges and user notes, where a part without data leaves no trace, not even its blank rows.
 * CreateCSVReport passes the result to SaveReportLines. Lines sorts the stored lists in place, so
 * it changes the object, though calling it again gives the same rows.
 */
#include "reports/gradwyn/uGradwynCSV.h"

#include "reports/uSaveReportLines.h"
#include "reports/uCSVParser.h"
#include "model/rules/uMeasurementCodeConv.h"

#include <QDate>
#include <QTime>

#include <cmath>

using namespace model;

namespace reports {

namespace {

// One empty field, built by StringArrayToCSV like the other rows so that it ends the same way.
const std::string BlankLine = StringArrayToCSV({""});

void AddBlankLines(std::vector<std::string> &lines, int count)
{
    for (int i = 0; i < count; ++i)
        lines.push_back(BlankLine);
}

} // namespace

// Null leaves FBatteryType as it is; if none was ever set, its key is still 0 and Lines prints
// "-".
void TGradwynCSV::SetBatteryType(const TBatteryType *batteryType)
{
    if (batteryType)
        FBatteryType->Assign(*batteryType);
}

std::string TGradwynCSV::StringName() const
{
    // The first detail with the number wins. Without a match, string 3 is shown as "String 3".
    for (const TStringDetail *detail : FStringDetails.Records())
        if (detail->GetStringNumber() == FParameters.StringNumber)
            return detail->GetStringName();
    return "String " + std::to_string(FParameters.StringNumber);
}

std::string TGradwynCSV::DateTimeText(TDateTime value, const TReportLocale &locale) const
{
    // The time is built from hour, minute and second alone, so any part of a second is dropped.
    const TDateTimeParts p = DecodeDateTime(value);
    return ReportFormatDate(value, locale) + ' ' +
           locale.Locale.toString(QTime(p.Hour, p.Minute, p.Second), locale.LongTime).toStdString();
}

// The summaries are not const because they are sorted here. The type selects both the number
// format and whether the values are temperatures.
void TGradwynCSV::AddSection(std::vector<std::string> &lines, TDeviceInputSummarys &summaries,
                             const TDeviceInput &input, const std::string &title, const std::string &column,
                             TMeasurementType type, const TReportLocale &locale) const
{
    if (summaries.IsEmpty())
        return;
    const bool temperature = type == mtStrAmbientT || type == mtMBPostTemp;
    const bool fahrenheit = FParameters.TemperatureUnit != 0;
    // Limits and readings of a temperature differ in the second flag of FormatTemperature; for the
    // other types both use the same format.
    const auto limit = [&](float value) {
        return temperature ? FormatTemperature(fahrenheit, true, true, value) : FloatToString(type, value);
    };
    const auto reading = [&](float value) {
        return temperature ? FormatTemperature(fahrenheit, false, true, value) : FloatToString(type, value);
    };
    AddBlankLines(lines, 2);
    lines.push_back(StringArrayToCSV({title}));
    lines.push_back(StringArrayToCSV(
        {"Limits: " + limit(input.GetFloatLimitLow()) + " - " + limit(input.GetFloatLimitHigh())}));
    lines.push_back(StringArrayToCSV({"Date", column}));
    // Sorting by time makes the rows independent of the order in which a source added them.
    summaries.SetSortFields("InputTime");
    summaries.Sort();
    for (const TDeviceInputSummary *summary : summaries.Records())
        lines.push_back(StringArrayToCSV({ReportFormatDate(summary->GetInputTime(), locale),
                                          reading(summary->GetAverage())}));
}

std::vector<std::string> TGradwynCSV::Lines(const TReportLocale &locale)
{
    std::vector<std::string> lines;
    lines.push_back(StringArrayToCSV({"Single Monoblock Report"}));
    lines.push_back(BlankLine);
    lines.push_back(StringArrayToCSV({"System: ", FParameters.SiteName}));
    lines.push_back(StringArrayToCSV(
        {"Period:", ReportFormatDate(FParameters.Start, locale) + " to " + ReportFormatDate(FParameters.End, locale)}));
    lines.push_back(StringArrayToCSV({"String:", StringName()}));
    lines.push_back(StringArrayToCSV({"Monoblock:", std::to_string(FParameters.MonoblockNumber)}));
    // A lithium system gets no battery rows at all, whereas an unknown battery type keeps the
    // three rows with "-" as value.
    if (!FLithium) {
        const bool known = FBatteryType->GetBatteryTypeID() != 0;
        lines.push_back(StringArrayToCSV({"Battery manufacturer:", known ? FBatteryType->GetManufacturer() : "-"}));
        lines.push_back(StringArrayToCSV({"Battery model:", known ? FBatteryType->GetModel() : "-"}));
        lines.push_back(
            StringArrayToCSV({"Battery capacity", known ? FloatToString(0, FBatteryType->GetCapStd()) : "-"}));
    }

    // The order of these calls is the order of the sections in the report. Each pairs a list with
    // the input that supplies its limits.
    AddSection(lines, FVoltages, *FVoltageInput, "Voltage", "Voltage", mtMBVoltage, locale);
    AddSection(lines, FAmbients, *FAmbientInput, "Ambient Temperature", "Ambient Temperature", mtStrAmbientT, locale);
    AddSection(lines, FPostTemperatures, *FPostTemperatureInput, "Post Temperature", "Post Temperature", mtMBPostTemp,
               locale);
    AddSection(lines, FOhmics, *FImpedanceInput, "Ohmic Value", "uOhm", mtMBImpedance, locale);

    if (!FDischarges.IsEmpty()) {
        AddBlankLines(lines, 2);
        lines.push_back(StringArrayToCSV({"Discharges"}));
        lines.push_back(
            StringArrayToCSV({"Start Time", "Seconds", "Ah", "End Voltage", "String Average MB End Voltage"}));
        // The discharges were gathered string by string; the sort merges them into one sequence by
        // start time.
        FDischarges.SetSortFields("Time");
        FDischarges.Sort();
        for (const TMBDischargeSummary *discharge : FDischarges.Records()) {
            // The span is a fraction of days: rounded, a whole second that
            // the fraction misses by a hair still counts.
            const long long seconds = std::llround(discharge->GetDuration().Value * 86400.0);
            // A span of 90 seconds may come back as 89.9999999, which rounds to 90 where cutting
            // off would give 89. Both voltages use the monoblock format, since the string's
            // average is a voltage per block too.
            lines.push_back(StringArrayToCSV({DateTimeText(discharge->GetTime(), locale), std::to_string(seconds),
                                              FloatToString(1, discharge->GetAh()),
                                              FloatToString(mtMBVoltage, discharge->GetEndVoltage()),
                                              FloatToString(mtMBVoltage, discharge->GetAvgEndVoltage())}));
        }
    }

    // Each note line becomes a row with a single field.
    if (!FUserNotes.empty()) {
        AddBlankLines(lines, 2);
        lines.push_back(StringArrayToCSV({"User Notes:"}));
        for (const std::string &note : FUserNotes)
            lines.push_back(StringArrayToCSV({note}));
    }
    lines.push_back(BlankLine);
    return lines;
}

void TGradwynCSV::CreateCSVReport(const std::string &fileName)
{
    SaveReportLines(Lines(), fileName);
}

} // namespace reports
