#pragma once

#include "reports/uReportUtils.h"
#include "reports/yarrowin/uYarrowinLogs.h"

#include <memory>
#include <string>
#include <vector>

namespace model {
class TCvR3300s;
class TReadingStatusPermanentLogs;
} // namespace model

namespace server {
class TServerServices;
class TVeltoServerEngine;
} // namespace server

namespace reports {

// The dashboard log report as a CSV file: a head per controller, its lines
// when it has any, and the user's notes. The setters take copies, so what
// is handed in may go at once. It opens a server engine of its own (for the
// controllers' strings) over the services given, which must outlive it, on
// the program's item access: made, used and freed on the thread that holds
// that access.
class TYarrowinCSV {
public:
    // Dates in the locale's formats: the process's unless told.
    explicit TYarrowinCSV(const server::TServerServices &services, const TReportLocale &locale = ReportLocale());
    ~TYarrowinCSV();

    void SetR3300s(const model::TCvR3300s &controllers);
    void SetMBStrings(const std::vector<int> &stringNumbers);
    void SetReadingStatusPermanentLogs(const model::TReadingStatusPermanentLogs &logs);
    void SetParams(const TYarrowinParameters &parameters);
    void SetUserNote(const std::vector<std::string> &lines);

    // The report's lines, each joined by StringArrayToCSV.
    std::vector<std::string> Lines();
    // Saves the lines under the name, each ended by CR LF; raises
    // EInOutError "Unable to save file <name> ." with the cause on the next
    // line when that fails.
    void CreateCSVReport(const std::string &fileName);

private:
    const TReportLocale FLocale;
    std::unique_ptr<server::TVeltoServerEngine> FEngine;
    std::unique_ptr<model::TCvR3300s> FControllers;
    std::vector<int> FStringNumbers;
    std::unique_ptr<model::TReadingStatusPermanentLogs> FLogs;
    std::vector<std::string> FUserNote;
    TYarrowinParameters FParameters;
};

// The numbers comma-separated, as the parameters keep them.
std::string CommaSeparated(const std::vector<int> &numbers);

} // namespace reports
