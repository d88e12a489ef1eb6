#pragma once

#include "KroShare/uKroDateTime.h"
#include "reports/uReportUtils.h"

#include <string>
#include <vector>

namespace model {
class TStringDetails;
} // namespace model

using namespace kroshare;

// The discharge activity report as a CSV text: the head lines, the string
// summaries and the discharges. Stateless; any thread, on records no other
// thread uses meanwhile.

namespace reports {

class TDischargeActivityDatas;
class TDischargeSummaryByStrings;

// What the CSV shows besides the rows; the lists and details are borrowed
// for the call.
struct TQuessaryCsvContent {
    std::string SiteName;
    std::string PeriodText;
    std::string BatteryText;
    std::string BlockVoltageText;
    std::string InstallationDateText;
    std::string BatteryAgeText;
    std::string ErrorText;
    std::string UserNote;
    TDateTime Generated;
    bool IgnoreShortDischarges = false;
    TTemperatureType TemperatureType = ttCelcius;
    const TDischargeActivityDatas *Rows = nullptr;
    const TDischargeSummaryByStrings *Summaries = nullptr;
    const model::TStringDetails *StringDetails = nullptr;
};

// The string's name in the site's details, or "String" and the number.
std::string CsvStringName(const model::TStringDetails &details, int stringNumber);

// The file's lines without their line ends. Quoted cells have their inner
// quotes doubled; a head line is quoted only when it holds a comma, a quote
// or a line break. The note goes line by line.
std::vector<std::string> QuessaryCsvLines(const TQuessaryCsvContent &content,
                                          const TReportLocale &locale = ReportLocale());

} // namespace reports
