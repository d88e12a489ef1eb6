#pragma once

#include "KroShare/uKroDateTime.h"
#include "reports/uReportUtils.h"

#include <string>
#include <vector>

namespace model {
class TCvR3300s;
class TReadingStatusPermanentLog;
class TReadingStatusPermanentLogs;
} // namespace model

namespace kroshare {
class TIntegerList;
} // namespace kroshare

using namespace kroshare;

// What the dashboard log report's layout and CSV writer share: its
// parameters, one controller's lines in the report's order, and the texts
// of a line's fields. Stateless; any thread.

namespace reports {

// The report's parameters, copied from the report item and section
// "Yarrowin" of the parameter file.
struct TYarrowinParameters {
    std::string SiteName;
    std::string StringNumbers; // comma-separated
    int TotalStrings = 0;
    TDateTime Start;
    TDateTime End;
    std::string ReadingTypes; // comma-separated
    int DataSource = 2;
    int TemperatureUnit = 0; // 0 Celsius, otherwise Fahrenheit
    std::string ReportFormat = "pdf";
    int SortOption = 0; // 0 by date, 1 by string
};

// The orders of a controller's lines: the PDF's by date and by string, and
// the CSV's by string, which leaves the log date out. Each keeps the load
// order of lines equal on its fields.
enum class TLogOrder { ByDate, ByStringAndDate, ByString };

// The controller's lines of the list, in the order.
std::vector<const model::TReadingStatusPermanentLog *> ControllerLogs(const model::TReadingStatusPermanentLogs &logs, int r3300Id,
                                                               TLogOrder order);

// "1,2 of 4"; empty without string numbers.
std::string StringsText(const std::string &stringNumbers, int totalStrings);
// The start and end in the short date form, joined by " to ".
std::string PeriodText(TDateTime start, TDateTime end, const TReportLocale &locale);
// The short date and the long time.
std::string LogDateText(TDateTime value, const TReportLocale &locale);
// The state's text when it is one the report knows, else empty.
std::string StringStateText(const std::string &state);

// Random lines for each controller, each of its strings and each day from
// the start while the day is before the end: three lines a day, of reading
// types 1, 5 and 2, each above its high or below its low limit. The
// string numbers of a controller come from `stringsOf`.
void MakeTestLogs(const model::TCvR3300s &controllers, TDateTime start, TDateTime end,
                  const std::vector<std::vector<int>> &stringsOf, model::TReadingStatusPermanentLogs &logs);

} // namespace reports
