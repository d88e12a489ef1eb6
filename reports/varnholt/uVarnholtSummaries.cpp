/*
 * Condenses discharge summary headers into report rows and writes finished rows as CSV lines. A
 * string's headers are simply added up, whereas a site's pooled headers are first summed and
 * checked for strings that took no part, and only then thinned to one header per simultaneous
 * discharge. Both ways end in the same duration classes. The rows are added to rather than reset,
 * so a caller hands in a fresh row for each string or site.
 */
#include "reports/varnholt/uVarnholtSummaries.h"

#include "KroShare/uKroStrings.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDischargeSummaryHeader.h"
#include "model/topology/uStringDetail.h"
#include "reports/uReportUtils.h"
#include "reports/varnholt/uVarnholtRecords.h"
#include "server/alarms/uDischargeSummary.h"
#include "model/rules/uItemUtils.h"
#include "model/rules/uMeasurementCodeConv.h"

#include <cmath>

using namespace kroshare;
using namespace model;
using namespace server;

namespace reports {

namespace {

constexpr double SecondsPerDay = 86400.0;
// Compared with rounded seconds, limit included: 8.4 s rounds to 8 and counts as short, 8.6 s
// rounds to 9 and does not.
constexpr long long ShortDischargeSeconds = 8;
constexpr long long GroupSeconds = 60;

// The cast is not checked at run time, so the list must hold nothing but discharge summary
// headers.
const TDischargeSummaryHeader &Summary(const TDeviceInputDataHeaders &headers, int index)
{
    return static_cast<const TDischargeSummaryHeader &>(*headers.GetItem(index));
}

// Doubling an inner quote keeps it from ending the cell: 5" rack becomes "5"" rack".
std::string Quoted(const std::string &text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

} // namespace

long long DischargeSeconds(const TDischargeSummaryHeader &header)
{
    // Times are fractions of days, so an exact minute may come out as 59.9999999 s. Rounding makes
    // it 60, where truncation would move it into the class below.
    return std::llround((header.GetEndTime() - header.GetStartTime()) * SecondsPerDay);
}

void AddDurationClasses(TDischargeSummaryData &row, const TDischargeSummaryHeader &header, bool ignoreShort)
{
    const long long seconds = DischargeSeconds(header);
    if (ignoreShort && seconds <= ShortDischargeSeconds)
        return;
    // Adds the rounded seconds, turned back into days, so the total agrees with the classes: 90 s
    // adds 90 / 86400 of a day.
    row.SetTotalDuration(TDateTime(row.GetTotalDuration() + static_cast<double>(seconds) / SecondsPerDay));
    row.SetTotalDischarges(row.GetTotalDischarges() + 1);
    // Each limit belongs to the longer class: 59 s is under a minute, 60 s and 599 s are in the
    // middle class, 600 s is in the long one.
    if (seconds < 60)
        row.SetLessThan1Min(row.GetLessThan1Min() + 1);
    else if (seconds < 600)
        row.SetOneTo10Min(row.GetOneTo10Min() + 1);
    else
        row.SetGreaterThan10Min(row.GetGreaterThan10Min() + 1);
}

std::string StringNameOf(const TStringDetails &details, int r3300Id, int stringNumber)
{
    for (const TStringDetail *detail : details.Records())
        if (detail->GetMonitorId() == r3300Id && detail->GetStringNumber() == stringNumber)
            return detail->GetStringName();
    return "String " + std::to_string(stringNumber);
}

void ProcessStringDischarges(TDischargeSummaryData &row, const TDeviceInputDataHeaders &headers, bool ignoreShort)
{
    for (int i = 0; i < headers.Count(); ++i) {
        const TDischargeSummaryHeader &header = Summary(headers, i);
        // An invalid reading is skipped so that its marker value does not distort the sum; the
        // discharge itself still counts below.
        if (IsMeasValid(header.GetTotalAh()))
            row.SetTotalAh(row.GetTotalAh() + header.GetTotalAh());
        AddDurationClasses(row, header, ignoreShort);
    }
}

bool DischargesMissing(TDeviceInputDataHeaders &headers, int stringCount)
{
    if (headers.Count() == 0)
        return false;
    // The grouping below looks only at neighbours, so it needs the headers in order of start.
    headers.SetSortFields("StartDate, DeviceInputID");
    headers.Sort();
    TDateTime groupStart = headers.GetItem(0)->GetStartDate();
    int groupSize = 0;
    for (int i = 0; i < headers.Count(); ++i) {
        const TDateTime start = headers.GetItem(i)->GetStartDate();
        // Measured from the group's first header, not the previous one. With two strings and
        // starts at 0, 40 and 70 s, the third opens a new group; the first group is complete, the
        // last holds one header, and the result is true.
        if (std::llround((start - groupStart) * SecondsPerDay) > GroupSeconds) {
            if (groupSize != stringCount)
                return true;
            groupStart = start;
            groupSize = 0;
        }
        ++groupSize;
    }
    // The last group has no successor to close it, so it is checked here.
    return groupSize != stringCount;
}

void ProcessSiteDischarges(TDischargeSummaryData &row, TDeviceInputDataHeaders &headers, int stringCount,
                           bool ignoreShort)
{
    // The ampere-hours and the check need every string's header, so both come before the
    // duplicates are dropped; afterwards the sum would cover one string per discharge and the
    // groups would look incomplete.
    row.SetTotalAh(TotalOfItems(headers, "TotalAh", 0, 0));
    row.SetDataMissing(DischargesMissing(headers, stringCount));
    if (headers.Count() == 0)
        return;
    RemoveDuplicates(headers, true);
    for (int i = 0; i < headers.Count(); ++i)
        AddDurationClasses(row, Summary(headers, i), ignoreShort);
}

std::vector<std::string> VarnholtCSVLines(const TVarnholtCSVHead &head, const TDischargeSummaryDatas &rows)
{
    std::vector<std::string> lines = {"Discharge Summary Report", "Period: " + head.PeriodText,
                                      "File Generated: " + head.GeneratedText};
    if (!head.ErrorText.empty()) {
        lines.emplace_back();
        lines.push_back("Error: " + head.ErrorText);
    }
    lines.emplace_back();
    lines.emplace_back(head.ByString
                           ? "System, String, <1 min, 1-10 min, >10 min, Total, Total Duration, Total Ah"
                           : "System, <1 min, 1-10 min, >10 min, Total, Total Duration, Total Ah");
    for (const TDischargeSummaryData *row : rows.Records()) {
        std::string line = CsvCell(row->GetSiteName());
        // Appends to the line by reference, so every cell must be added before the line is moved
        // into the result, and in the order of the column heads above.
        const auto cell = [&line](const std::string &text) { line += ',' + Quoted(text); };
        if (head.ByString)
            cell(row->GetStringName());
        cell(ReportFormatInteger(row->GetLessThan1Min(), 0));
        cell(ReportFormatInteger(row->GetOneTo10Min(), 0));
        cell(ReportFormatInteger(row->GetGreaterThan10Min(), 0));
        cell(ReportFormatInteger(row->GetTotalDischarges(), 0));
        cell(FormatWholeHours(row->GetTotalDuration(), '.', false));
        cell(FloatToString(1, row->GetTotalAh()));
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace reports
