#pragma once

#include "server/engine/uEngineStore.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace model {
class TConfigurationDifferences;
class TConnectionInfo;
class TCvEvents;
class TCvR3300;
class TDeviceInputDataHeader;
class TDeviceInputDataHeaders;
class TDeviceInputSummarys;
class TDeviceInputs;
class TExportJob;
class TExportJobs;
class TExportRequest;
class TExportRequests;
class TImportHistories;
class TImportHistory;
class TImportJob;
class TImportJobs;
class TReportItem;
class TReportItems;
class TReportUsage;
class TSiteInfo;
} // namespace model

namespace kroshare {
class TIntegerList;
class TItems;
} // namespace kroshare

namespace server {

// The engine's operations on report items, export and import jobs, the service
// programs' operations, site configuration comparison and file transfer. Lives
// exactly as long as its engine and is used as the engine is: on the engine's
// one thread.
class TEngineJobs : public TEngineStore {
public:
    explicit TEngineJobs(TVeltoServerEngine &engine) : TEngineStore(engine) {}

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

    // ==== report, import and export jobs and file transfer ====
    //
    // Each row operation is one transaction and passes every failure on.

    // ---- report items and kinds ----

    // No states selects nothing.
    void GetReportItemsInStates(TReportItems &items, const std::vector<int> &states);
    void SaveReportItem(TReportItem &item);
    // nullptr when none has the key.
    std::unique_ptr<TReportItem> GetReportItem(int reportItemId);
    // Requested in the last 2 days, by the user of exactly that name, or by
    // every user for an empty name.
    void GetReportItemsForUser(TReportItems &items, const std::string &userName);
    // Appends, ascending, each kind 0 to 10 whose "Type<kind+1>" of
    // [Report Types] in reports.ini of the report server's folder (the base
    // folder when unset) names a program of that kind. A mismatch, and a
    // missing file, is logged, not raised.
    void GetReportTypes(TIntegerList &kinds);

    // ---- export requests, jobs and export controls ----

    void SaveExportRequest(TExportRequest &request);
    // All in one transaction.
    void SaveExportRequests(TExportRequests &list);
    void GetExportRequestIds(TIntegerList &keys);
    void GetExportRequestsById(const TIntegerList &keys, TExportRequests &list, bool withChildren);
    void GetExportJobs(TExportJobs &list);
    // nullptr when none has the key.
    std::unique_ptr<TExportJob> GetExportJob(int exportJobId);
    // Requested in the last 365 days; every user's for an empty name.
    void GetExportJobsForUser(TExportJobs &list, const std::string &userName);
    // Stores the state on the stored job of the key when it is one a client
    // sets while fetching the job's files (downloading, downloaded); every
    // other field stays as stored. Any other state, and a key no job has,
    // changes nothing. Whether it stored the state.
    bool SaveExportJobDownloadState(int exportJobId, int state);
    // Stores an export job of the state whose Parameters are the lines,
    // each ended by CR LF.
    void PushExportControl(int state, const std::vector<std::string> &lines);
    // State 0: "[ExportRequest]", MonitorId, StringNumbers, Types, Start,
    // End (day counts with "." as separator) and Formats (comma text).
    void PushExportControlRequest(int r3300Id, const TIntegerList &stringNumbers, const TIntegerList &types,
                                  TDateTime start, TDateTime end, const std::vector<std::string> &formats);
    // State 1 and 2: "[ExportRequest]" and "RequestId=<exportJobId>".
    void PushExportControlCancel(int exportJobId);
    void PushExportControlDelete(int exportJobId);

    // ---- import jobs and histories ----

    void GetImportJobs(TImportJobs &list);
    // Requested in the last 365 days; every user's for an empty name.
    void GetImportJobsForUser(TImportJobs &list, const std::string &userName);
    void SaveImportJob(TImportJob &job);
    // nullptr when none has the key.
    std::unique_ptr<TImportJob> GetImportJob(int importJobId);
    void DeleteImportJob(int importJobId);
    void GetImportHistoryIds(TIntegerList &keys);
    void GetImportHistoriesByID(const TIntegerList &keys, TImportHistories &list);
    // All in one transaction.
    void DeleteImportHistories(const TIntegerList &keys);

    // ---- site configuration comparison ----

    // Compares the stored site of the document's site name (matched without
    // regard to case) with the configuration of the document, an item XML
    // text. The document's controller is copied into fileController; when
    // the site is stored, its controller into storedController, one
    // difference per difference found is appended to differences, and the
    // answer is true. False, with differences and storedController
    // untouched, when no site has the name. A document the reader cannot
    // read, or one without a controller, site record and connection
    // settings, raises and changes nothing.
    bool CompareSiteConfiguration(const std::string &configurationXml, TConfigurationDifferences &differences,
                                  TCvR3300 &storedController, TCvR3300 &fileController);

    // ---- file transfer ----

    static constexpr std::int64_t TransferBlockSize = 102400;
    // The next block of a completed export from position: a full block with
    // isLast false while one remains, else the rest (none at or past the
    // end) with isLast true; position moves past what was read. Only a
    // regular file whose path, links resolved, lies in the export folder is
    // read; anything else raises naming the file.
    void DownloadFileByName(const std::string &path, std::int64_t &fileSize, std::string &data, bool &isLast,
                            std::int64_t &position);
    // The server's path for a client's upload: the import folder (kind 0)
    // or the report server's data folder (kind 1), and the name after the
    // last "/", "\" or ":". Any other kind, and an empty name, "." or "..",
    // raises.
    std::string GenerateUploadFilename(const std::string &fileName, int kind);
    // Appends the data to the upload's file (a new or emptied one unless
    // append is set and it exists), then "MLEVENT_FILEUPLOADPROGRESS" with
    // "<fileName>|<size>". A failed write sets failed and errorText (with
    // the system's reason) and leaves the file as it was before the call;
    // a file that cannot be opened or created raises.
    void UploadFileByName(const std::string &fileName, const std::string &data, int kind, bool append, bool &failed,
                          std::string &errorText);
};

} // namespace server
