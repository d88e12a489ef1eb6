/*
 * Turns the report's content into CSV lines: the head lines, a table of summaries by string, a
 * table of discharges and the note, in that fixed order. QuessaryCsvLines does this in one pass,
 * pushing onto a vector, and keeps nothing between calls. Bare quotes a text line only when it
 * needs it, while Row quotes each cell of a table row. The column headings are plain literals, so
 * the order of the cells in both Row calls has to be kept in step with them by hand.
 */
#include "reports/quessary/uQuessaryCSV.h"

#include "model/topology/uStringDetail.h"
#include "reports/quessary/uQuessaryRecords.h"
#include "model/rules/uMeasurementCodeConv.h"

#include <QDateTime>

#include <initializer_list>

using namespace model;

namespace reports {

namespace {

// An inner quote is written twice, so that a reader does not take it for the end of the cell: 5"
// rack becomes "5"" rack". An empty value still gives the two outer quotes.
std::string Quoted(const std::string &value)
{
    std::string cell = "\"";
    for (const char c : value) {
        if (c == '"')
            cell += '"';
        cell += c;
    }
    return cell + '"';
}

// A line written as it stands unless it would not read back as one cell.
std::string Bare(const std::string &value)
{
    return value.find_first_of(",\"\r\n") == std::string::npos ? value : Quoted(value);
}

std::string Row(std::initializer_list<std::string> cells)
{
    std::string line;
    for (const std::string &cell : cells) {
        // An empty line can only mean the first cell, because a quoted cell is at least two
        // characters long. That holds even when the first cell's value is empty, so no comma gets
        // lost.
        if (!line.empty())
            line += ',';
        line += Quoted(cell);
    }
    return line;
}

std::string OneDecimal(double value)
{
    return FloatToString(1, value);
}

std::string Integer(int value)
{
    return ReportFormatInteger(value, 0);
}

std::string ShortDateLongTime(TDateTime value, const TReportLocale &locale)
{
    const TDateTimeParts p = DecodeDateTime(value);
    const QTime time(p.Hour, p.Minute, p.Second, p.Millisecond);
    return ReportFormatDate(value, locale) + " " + locale.Locale.toString(time, locale.LongTime).toStdString();
}

} // namespace

std::string CsvStringName(const TStringDetails &details, int stringNumber)
{
    // The first detail with the number wins. A string without a detail still gets a usable name,
    // for example String7 for number 7.
    for (const TStringDetail *detail : details.Records())
        if (detail->GetStringNumber() == stringNumber)
            return detail->GetStringName();
    return "String" + std::to_string(stringNumber);
}

std::vector<std::string> QuessaryCsvLines(const TQuessaryCsvContent &content, const TReportLocale &locale)
{
    std::vector<std::string> lines;
    lines.push_back("Discharge Activity Report");
    lines.push_back(Bare("System: " + content.SiteName));
    lines.push_back(Bare("Period: " + content.PeriodText));
    lines.push_back(Bare("Battery Type: " + content.BatteryText));
    lines.push_back("Block Voltage: " + Quoted(content.BlockVoltageText));
    lines.push_back(Bare("Installation Date: " + content.InstallationDateText));
    lines.push_back(Bare("Battery Age: " + content.BatteryAgeText));
    lines.push_back(Bare("File Generated: " + ShortDateLongTime(content.Generated, locale)));
    if (content.IgnoreShortDischarges)
        lines.push_back("Ignoring very short discharges.");
    // The error block brings its own blank line in front, so without an error the head is followed
    // by a single blank line.
    if (!content.ErrorText.empty()) {
        lines.emplace_back();
        lines.push_back(Bare("Error: " + content.ErrorText));
    }
    lines.emplace_back();
    lines.push_back("String, Total Discharged Ah, Total Discharged kWh, Total Cycles, > 1 min, Remaining%, Average "
                    "Depth of Discharge, Cycles remaining");
    // A missing list leaves its heading without rows. StringDetails is dereferenced for each row,
    // so it must be set whenever Summaries or Rows holds records.
    if (content.Summaries)
        for (const TDischargeSummaryByString *s : content.Summaries->Records())
            lines.push_back(Row({CsvStringName(*content.StringDetails, s->GetStringNumber()), OneDecimal(s->GetTotalAh()),
                                 OneDecimal(s->GetTotalkWh()), Integer(s->GetTotalCycles()),
                                 Integer(s->GetGreaterThan1Min()), OneDecimal(s->GetPercentRemaining()),
                                 OneDecimal(s->GetAverageDOD()), Integer(s->GetCyclesRemaining())}));
    lines.emplace_back();
    lines.emplace_back();
    lines.push_back("Date, Start, End, Duration, String, String End V, Min MB End V, MB Below V Limit, Max MB End T, "
                    "MB Above T Limit, Average A, Average kW, Total Ah, DOD, Alarms, Remarks");
    // Every unit other than ttCelcius counts as Fahrenheit, the same test that
    // TDischargeActivityData::GetFieldAsString makes for the printed table.
    const bool fahrenheit = content.TemperatureType != ttCelcius;
    // Sixteen cells, in the order of the sixteen headings above. An added column needs both a
    // heading and a cell at the same position, or the values after it shift under the wrong heads.
    if (content.Rows)
        for (const TDischargeActivityData *r : content.Rows->Records())
            lines.push_back(Row({ReportFormatDate(r->GetStartTime(), locale), FormatDateTime("hh.nn", r->GetStartTime()),
                                 FormatDateTime("hh.nn", r->GetEndTime()),
                                 FormatWholeHours(TDateTime(r->GetEndTime() - r->GetStartTime()), ':', true),
                                 CsvStringName(*content.StringDetails, r->GetStringNumber()),
                                 OneDecimal(r->GetEndStringVoltage()), OneDecimal(r->GetMinMBEndVoltage()),
                                 Integer(r->GetMBsBelowVLimit()),
                                 OneDecimal(ConvertTemperature(fahrenheit, r->GetMaxMBEndTemp())),
                                 Integer(r->GetMBsAboveTLimit()), OneDecimal(r->GetAverageCurrent()),
                                 OneDecimal(r->GetAveragePower()), OneDecimal(r->GetTotalAh()),
                                 OneDecimal(r->GetDepthOfDischarge()), r->GetAlarm() ? "Yes" : "", r->GetRemarks()}));
    lines.emplace_back();
    lines.push_back("Notes");
    // Each note line is checked by itself, so a comma in one line puts quotes around that line
    // only.
    for (const std::string &line : NoteLines(content.UserNote))
        lines.push_back(Bare(line));
    return lines;
}

} // namespace reports
