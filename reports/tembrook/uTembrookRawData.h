#pragma once

#include "KroShare/uKroDateTime.h"
#include "reports/uReportUtils.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace server {
class TVeltoServerEngine;
} // namespace server

using namespace kroshare;

namespace reports {

class TDischargeActivities;

// What the string history report's raw-data file is made from.
struct TTembrookRawDataRequest {
    int R3300ID = 0;
    // The period: a row per day from Start's day while the day lies before
    // End.
    TDateTime Start;
    TDateTime End;
    std::vector<int> Strings;  // the chosen strings, in report order
    // Leave each string's discharge days (of Activities) out of its rows.
    bool FilterDischarges = true;
    // Seven columns per block (ohmic, voltage average, minimum, maximum,
    // post-temperature average, minimum, maximum) instead of three.
    bool MinMax = false;
    bool Fahrenheit = false;
    std::string SiteName;
    std::string UserNote;
    TDateTime Now;  // the "Date: " line
    // Borrowed; each must outlive the call: the site's discharges and the
    // date form.
    const TDischargeActivities *Activities = nullptr;
    const TReportLocale *Locale = &ReportLocale();
};

// The lines of the raw-data file: the head lines, then per chosen string
// its name line, three header rows and one row per day of the block, string
// current and ambient values (the day's summaries, with the day minimum and
// maximum), then the user note. A block's ohmic and post-temperature cells
// are those of the block's own inputs ("-" without one). Each day writes
// "Process float data string <n> for date <day>" to `console`. Raises when
// a string has no block-voltage inputs or no inputs at all, and on database
// errors. The engine is borrowed for the call, on the caller's thread.
std::vector<std::string> TembrookRawDataLines(server::TVeltoServerEngine &engine, const TTembrookRawDataRequest &request,
                                              std::ostream &console);

} // namespace reports
