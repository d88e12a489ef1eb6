#pragma once

#include "KroShare/uKroDateTime.h"
#include "reports/uReportUtils.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace server {
class TServerServices;
} // namespace server

using namespace kroshare;

namespace reports {

class TDischargeData;

// What the raw-data file of a discharge memory is made from.
struct TRawDataRequest {
    int R3300ID = 0;
    TDateTime StartTime;  // the discharge memory's time
    std::string MBStrings = "1";  // comma-separated string numbers
    bool Fahrenheit = false;
    std::string SiteName;
    std::string UserNote;
    // The date's form; borrowed, it must outlive the request's use.
    const TReportLocale *Locale = &ReportLocale();
};

// The lines of the raw-data file: the samples of the discharge memory as
// stored, one section per string asked for that has a string-voltage series,
// one column per block, the current, the ambient temperature and the string
// voltage. Loading failures and failures of one string become lines of the
// file; anything else raises. Each string is loaded by a collector of its
// own over `services`, on the calling thread.
std::vector<std::string> RawDataLines(const server::TServerServices &services, const TRawDataRequest &request);

// Loads the discharge memory of the strings given as comma-separated text;
// raises when it cannot.
using TDischargeLoader = std::function<std::unique_ptr<TDischargeData>(const std::string &strings)>;
// The same lines from the memories `load` gives: once for every string asked
// for, then once for each string to write.
std::vector<std::string> RawDataLines(const TRawDataRequest &request, const TDischargeLoader &load);

// Appends the section of the one string the collector holds: the checks'
// line when it holds no usable string, else an empty line, the string's
// name line, the column heading and one row per string-voltage sample.
// Series pair by sample position, not by time.
void WriteStringSectionToReport(const TDischargeData &data, bool fahrenheit, std::vector<std::string> &lines);

// The output name with its final extension replaced by ".csv" (or ".csv"
// added when it has none); folders and the rest of the name stay.
std::string RawDataFileName(const std::string &outputFileName);

} // namespace reports
