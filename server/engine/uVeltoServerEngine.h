#pragma once

#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TAltOODB;
class TConnectionInfo;
class TCvEvents;
class TCvR3300;
class TDeviceInputDataHeader;
class TDeviceInputDataHeaders;
class TDeviceInputs;
class TDeviceInputSummarys;
class TExportJob;
class TExportRequest;
class TExportRequests;
class TImportHistory;
class TImportJobs;
class TIntegerList;
class TItems;
class TReportItem;
class TReportUsage;
class TSiteInfo;
class TVeltoServerOODB;

// The engine's own failures; callers answer them with the message unchanged.
KRO_DECLARE_EXCEPTION(EVeltoServerEngine, Exception);

// A stored record that duplicates a candidate: the candidate (its position
// in the caller's list, or its EventID for events, in decimal) and the key
// of the stored record.
struct TDuplicate {
    std::string Text;
    int Key = 0;
    bool operator==(const TDuplicate &) const = default;
};
using TDuplicates = std::vector<TDuplicate>;

// The business interface to the server's data. Not thread-safe: each user (a
// call connection, a worker, an action, a service program) makes its own
// engine and uses it on one thread; every operation runs in a transaction of its
// own on the engine's query layer, which nests inside one the caller has
// opened on the same layer.
class TVeltoServerEngine {
public:
    TVeltoServerEngine();
    ~TVeltoServerEngine();
    TVeltoServerEngine(const TVeltoServerEngine &) = delete;
    TVeltoServerEngine &operator=(const TVeltoServerEngine &) = delete;

    // The engine's query layer, for a thread's own transactions while the
    // engine lives.
    TVeltoServerOODB &OODB() { return *FOODB; }
    TAltOODB &AltOODB() { return *FAltOODB; }

    // ---- the importer's operations ----

    void DeleteEvents(TCvEvents &events);
    // All three records stored as they are, in one transaction.
    void SaveR3300WithoutProcessing(TCvR3300 *r3300, TSiteInfo *siteInfo, TConnectionInfo *connectionInfo);
    void GetImportJobsInStates(TImportJobs *jobs, const std::vector<int> &states);
    void SaveImportHistory(TImportHistory *history);
    // Candidates whose device input and start time (to the millisecond)
    // match a stored header; by position in the list.
    void GetDuplicateHeaderIds(const TDeviceInputDataHeaders &headers, TDuplicates &duplicates);
    // The same for summaries, by device input and InputTime.
    void GetDuplicateSummaryIds(const TDeviceInputSummarys &summaries, TDuplicates &duplicates);
    // Events whose controller, event type and EventTime match a stored
    // event; by EventID.
    void CheckDuplicateAlarmsExist(const TCvEvents &events, TDuplicates &duplicates);
    // By the samples' 64-bit keys (JoinSampleKey of both key fields).
    void DeleteDeviceInputDetailsById(const std::vector<std::int64_t> &keys);
    void DeleteDeviceInputDataHeaders(TDeviceInputDataHeaders &headers);

    // ---- the exporter's operations ----

    void GetEventsByReceivedDate(int r3300Id, TIntegerList &keys, TDateTime start, TDateTime end);
    void GetEventsByVeltoLoweredDate(int r3300Id, TIntegerList &keys, TDateTime start, TDateTime end);
    // Takes the first stored export control into the caller's record and
    // removes it from the database; false (the record untouched) when none.
    bool PopExportControl(TExportJob &job);
    void DeleteExportRequest(TExportRequest &request);
    void GetExportRequestsInState(TExportRequests &requests, int exportState, bool withSubRecords);
    // Through the direct-SQL path; "Not Supported" when it is not set up.
    void GetDeviceInputDataHeaders(int r3300Id, int stringNumber, TDateTime start, TDateTime end,
                                   TDeviceInputDataHeaders &headers);
    // The string's inputs of the type, or of every type 0 to 105 for -2,
    // sorted by string and monoblock number.
    void GetDeviceInputsForMBStringFromDB(int r3300Id, int stringNumber, TDeviceInputs &inputs, int deviceType);

    // ---- the report server's operations ----

    void GetReportUsageKeys(TIntegerList &keys);
    std::unique_ptr<TReportUsage> GetReportUsage(int key);
    TReportUsage &GetReportUsage(int key, TItems &list);
    void SaveReportUsage(TReportUsage &usage);
    std::unique_ptr<TDeviceInputDataHeader> GetDeviceInputHeaderByID(int key);
    std::unique_ptr<TReportItem> GetReportItemById(int key);
    TReportItem &GetReportItemById(int key, TItems &list);
    void DeleteReportItem(int key);
    void GetAllDeviceInputHeaderIDsByMode(TIntegerList &keys, const std::string &mode);

private:
    // Constant after construction.
    std::unique_ptr<TVeltoServerOODB> FOODB;
    std::unique_ptr<TAltOODB> FAltOODB;
};
