#pragma once

#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"
#include "importexport/uDirectExporterWorkerThread.h"
#include "importexport/uExportFileTypes.h"
#include "importexport/uImportExportNamespace.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace importexport {

// A control job's text or a detail file does not read; the message says why.
KRO_DECLARE_EXCEPTION(EExportControl, Exception);

// Every string of the site.
inline constexpr int AllStrings = -2;

// One unit of an export request's work, as its detail file holds it.
struct TExportDetail {
    TDateTime Timestamp;
    int MonitorId = -1;
    int StringNumber = AllStrings;
    int MemoryType = 0;
    std::string FileFormats;

    bool operator==(const TExportDetail &) const = default;
};

// A client's export as its control job asks for it.
struct TExportControlRequest {
    int MonitorId = -1;
    std::vector<int> StringNumbers;
    std::vector<int> Types;
    TDateTime Start;
    TDateTime End;
    std::vector<std::string> Formats;
};

// A control file ("[ExportRequest]" of the job's Parameters). The period
// comes from a client, so it must read as two date-times, End not before
// Start, spanning at most maxExportDays; EExportControl otherwise.
TExportControlRequest ReadExportControlRequest(const std::filesystem::path &controlFile, int maxExportDays);
// "RequestId" of a cancel or delete; -1 when missing.
int ReadExportControlRequestId(const std::filesystem::path &controlFile);

// The distinct start times of a string's data headers that started between
// from and to, charges (mode "c") apart from the others.
struct THeaderStartTimes {
    std::vector<TDateTime> Charges;
    std::vector<TDateTime> Others;
};
using TStringHeaderStarts = std::function<THeaderStartTimes(int stringNumber, TDateTime from, TDateTime to)>;

// The detail files of a client's export, in the order they are written:
// communication statistics and device inputs when asked for, every string's
// charges then discharges, then per day the site logs, each string's
// summary and the alarms (under the last string, or all strings when the
// list is empty), each as the types ask.
std::vector<TExportDetail> PlanControlRequestDetails(const TExportControlRequest &request,
                                                     const TStringHeaderStarts &headerStarts);

// folder / (prefix + n + ".ini") for the first n from `from` that does not
// exist.
std::filesystem::path FirstFreeIniFile(const std::filesystem::path &folder, const std::string &prefix,
                                       long from = 1);
// Writes the detail as the next "Detail<n>.ini" of the folder, n from
// `from`; answers its path. A writer of many details passes the number after
// the last, so the search does not start over at 1 for each.
std::filesystem::path WriteDetailFile(const std::filesystem::path &requestsFolder, const TExportDetail &detail,
                                      long from = 1);
TExportDetail ReadDetailFile(const std::filesystem::path &detailFile);
// The number n of "Detail<n>.ini", or -1 for any other name.
long DetailFileNumber(const std::filesystem::path &detailFile);

} // namespace importexport
