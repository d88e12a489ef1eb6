#pragma once

#include "KroShare/uKroDateTime.h"

#include <string>
#include <vector>

namespace model {
class TDeviceInputDataHeaders;
class TDischargeSummaryHeader;
class TStringDetails;
} // namespace model

using namespace kroshare;

// The rows of the discharge summary report made from discharge summary
// headers, and its CSV lines. Free functions without state: any thread may
// call them on records that no other thread uses meanwhile.

namespace reports {

class TDischargeSummaryData;
class TDischargeSummaryDatas;

// Whole seconds from a summary header's StartTime to its EndTime.
long long DischargeSeconds(const model::TDischargeSummaryHeader &header);

// Counts the discharge in the row: its duration added to TotalDuration, one
// more in TotalDischarges and in its class (under 60 s, under 600 s, else
// the long class). With ignoreShort a discharge of 8 s or less is left out.
void AddDurationClasses(TDischargeSummaryData &row, const model::TDischargeSummaryHeader &header, bool ignoreShort);

// The string's name in the details (the first of the controller and number),
// else "String " and the number.
std::string StringNameOf(const model::TStringDetails &details, int r3300Id, int stringNumber);

// A string's row from its summary headers: every valid TotalAh added, short
// discharges included, then the duration classes.
void ProcessStringDischarges(TDischargeSummaryData &row, const model::TDeviceInputDataHeaders &headers, bool ignoreShort);

// Whether the pooled headers of a site's strings hold a discharge that did
// not involve every string: grouped by StartDate (a header within 60 s of
// its group's first starts no new group), some group's size differs from
// stringCount. Sorts the headers by StartDate and input. False when empty.
bool DischargesMissing(model::TDeviceInputDataHeaders &headers, int stringCount);

// A site's row from the pooled summary headers of all its strings: the sum
// of their valid TotalAh (-1000000 when none is valid), DataMissing, then
// the duration classes once per simultaneous discharge (repeats within 60 s
// across the strings are dropped from the list, the lowest input staying).
void ProcessSiteDischarges(TDischargeSummaryData &row, model::TDeviceInputDataHeaders &headers, int stringCount,
                           bool ignoreShort);

// What the CSV file of the report shows besides its rows.
struct TVarnholtCSVHead {
    std::string PeriodText;
    std::string GeneratedText;  // the time of the run, as people read it
    std::string ErrorText;      // empty when the gathering went through
    bool ByString = false;
};

// The lines of the CSV file: title, period, time of the run, the error when
// there is one, the column heads and one line per row. The site name is
// bare unless it holds a comma, a quote or a line break; the other cells
// are quoted with their inner quotes doubled; durations in whole hours and
// minutes ("26.00").
std::vector<std::string> VarnholtCSVLines(const TVarnholtCSVHead &head, const TDischargeSummaryDatas &rows);

} // namespace reports
