#pragma once

#include "server/engine/uEngineStore.h"
#include "server/settings/uServerNamespace.h"

#include <string>
#include <vector>

namespace model {
class TDeviceInputDataDetails;
class TDeviceInputDataHeader;
class TDeviceInputDataHeaders;
class TDeviceInputSummary;
class TDeviceInputSummarys;
class TReadingStatusDailyLogs;
class TReadingStatusPermanentLogs;
} // namespace model

namespace kroshare {
class TIntegerList;
} // namespace kroshare

namespace server {

class TAltOODB;

// The engine's operations on stored measurement data (data headers, samples,
// summaries) and the reading status. Lives exactly as long as its engine and is
// used as the engine is: on the engine's one thread.
class TEngineMeasurements : public TEngineStore {
public:
    explicit TEngineMeasurements(TVeltoServerEngine &engine) : TEngineStore(engine) {}

    // ---- stored measurement data: data headers, samples, summaries ----
    //
    // Samples and summaries go by the direct-SQL path (TAltOODB) when it is
    // set up, on its own connection and in transactions of its own (a
    // transaction the caller holds on the query layer does not include
    // them), and otherwise through the query layer; both roads store and
    // answer the same rows. Samples are addressed by both halves of their
    // keys. The loaders by key let a key that does not load fail the call.

    // A failure is logged at error level and raised.
    void SaveDeviceInputDataHeader(TDeviceInputDataHeader &header);
    // The samples get new keys in the database; the records keep theirs.
    void SaveDeviceInputDataDetails(TDeviceInputDataDetails &details);
    // The headers, then the samples, in one transaction; a failure is logged
    // at error level and raised, and nothing is deleted.
    void DeleteChgDchgData(TDeviceInputDataHeaders &headers, TDeviceInputDataDetails &details);
    void GetDeviceInputHeaderIDs(int deviceInputId, TIntegerList &keys);
    // from <= StartDate < to.
    void GetDeviceInputHeaderIDsByDateRange(int deviceInputId, TIntegerList &keys, TDateTime from, TDateTime to);
    void GetDeviceInputHeaderIDsByDate(int deviceInputId, TIntegerList &keys, TDateTime from, TDateTime to);
    void GetDeviceInputHeadersByID(const TIntegerList &keys, TDeviceInputDataHeaders &headers);
    // By the lower key half alone: for samples saved one by one.
    void GetDeviceInputDetailsByID(const TIntegerList &keys, TDeviceInputDataDetails &details);
    void GetDeviceInputSummariesByID(const TIntegerList &keys, TDeviceInputSummarys &summaries);
    void GetDeviceInputDetailIDs(int headerId, TIntegerList &keys);
    void GetDeviceInputDetailsByHeader(int headerId, TDeviceInputDataDetails &details);
    // "Not Supported" without the direct-SQL path.
    void GetDeviceInputDataDetailsForHeaders(const TIntegerList &headerIds, TDeviceInputDataDetails &details);
    // from <= StartDate < to, of every input for an empty list; nothing
    // without the direct-SQL path.
    void GetDeviceInputsDataHeaders(const TIntegerList &deviceInputIds, const std::string &mode, TDateTime from,
                                    TDateTime to, TDeviceInputDataHeaders &headers);
    // The input's headers with from <= StartDate < to, of the mode unless it
    // is empty. When both minute bounds are non-zero only the discharge
    // summary headers lasting (in whole minutes from StartTime to EndTime)
    // at least minimumMinutes and less than maximumMinutes stay of those
    // this call added.
    void GetDeviceInputHeadersByFilter(int deviceInputId, const std::string &mode, TDateTime from, TDateTime to,
                                       int minimumMinutes, int maximumMinutes, TDeviceInputDataHeaders &headers);
    // Copies into header the first of the input's headers of the mode with
    // time - seconds <= StartDate < time + seconds; false (the header
    // untouched) when there is none.
    bool GetDeviceInputHeaderbyDate(int deviceInputId, const std::string &mode, TDateTime time,
                                    TDeviceInputDataHeader &header, int seconds);
    // The same for several inputs in few statements: adds to headers, for
    // each listed input that has one, its header of the mode in that window
    // with the lowest key.
    void GetDeviceInputHeadersbyDate(const TIntegerList &deviceInputIds, const std::string &mode, TDateTime time,
                                     TDeviceInputDataHeaders &headers, int seconds);
    // Whether a header of the input with the download identifiers and mode
    // is stored.
    bool HeaderExists(int deviceInputId, int downloadId1, int downloadId2, const std::string &mode);
    // Whether the string-voltage input of the string has a header of the
    // mode that started within one second before or less than one second
    // after the time.
    bool IsChargeORDischargeMemoryInDB(int r3300Id, int stringNumber, TDateTime time, const std::string &mode);
    // The samples of the discharge of the mode that started within the
    // second from time on one of the listed strings (their string-voltage
    // inputs, from the store) and whose last valid sample is the latest,
    // within its span, latest first, each RecordedTime made relative to the
    // earliest; the list unchanged when there is none.
    void GetPossibleDischargeDurations(int r3300Id, const TIntegerList &stringNumbers, TDateTime time,
                                       const std::string &mode, TDeviceInputDataDetails &details);
    // In one transaction moves the old header's samples to the new header
    // (saved, so that its key is known), deletes the old header and saves
    // the new one; a failure is logged at error level and raised, and
    // nothing changes.
    void ReplaceDischargeHeader(TDeviceInputDataHeader &oldHeader, TDeviceInputDataHeader &newHeader);

    // Summaries get new keys unless they have one.
    void SaveSummaryData(TDeviceInputSummarys &summaries);
    // In one transaction; a failure is logged at error level and raised, and
    // nothing is deleted.
    void DeleteSummaryData(TDeviceInputSummarys &summaries);
    // from <= InputTime < 23:59:59 of to's day.
    void GetDeviceInputSummaryIDs(int deviceInputId, TIntegerList &keys, TDateTime from, TDateTime to);
    // Whole days: from's day 00:00 <= InputTime <= 23:59:59 of to's day; of
    // every input for -2.
    void GetSummaryData(int deviceInputId, TDeviceInputSummarys &summaries, TDateTime from, TDateTime to);
    // The same for each listed input, or for every input when none is listed.
    void GetSummaryDatas(const TIntegerList &deviceInputIds, TDeviceInputSummarys &summaries, TDateTime from,
                         TDateTime to);
    // The summaries of the day of the listed inputs, and of no other input; a
    // failure is logged at error level and raised, so that no caller takes a
    // part of the day for all of it.
    void GetDeviceInputsDateSpecificSummarys(const TIntegerList &deviceInputIds, TDeviceInputSummarys &summaries,
                                             TDateTime day);
    // The distinct InputTimes with from <= InputTime <= to as the decimal
    // text of their date-time numbers, ascending; nothing without the
    // direct-SQL path.
    void GetSummaryTimestamps(const TIntegerList &deviceInputIds, std::vector<std::string> &times, TDateTime from,
                              TDateTime to);
    // Whether an R3302 summary of the log row (controller, string, the row's
    // seconds since 1970) is stored.
    bool SummaryExists(int id1, int id2, int id3);
    // Copies into summary the input's summary of the day with the lowest key;
    // the summary untouched when there is none. A failure is logged at error
    // level and not raised.
    void GetSummaryData(int deviceInputId, TDeviceInputSummary &summary, TDateTime day);

    // ==== memory downloads, reading status, statistics and the status cache ====
    //
    // Download types: 0 charge, 1 discharge, 2 long-term, 3 ohmic value,
    // 4 limits, 5 mapping. The model of a controller (1 R3300, 2 R3302) is
    // the registry's; operations for both models do nothing for another.

    // ---- reading status ----

    void GetReadingStatusWorkQueueIds(TIntegerList &ids);
    // Download running only while no status reading of the controller runs.
    void CheckStatusMemDownloadRunning(int r3300Id, bool &statusRunning, bool &downloadRunning);
    bool ReadingStatusRunning();
    void GetReadingStatusDailyLogIds(TIntegerList &keys);
    void GetReadingStatusDailyLogs(TReadingStatusDailyLogs &logs);
    void GetReadingStatusDailyLogsById(const TIntegerList &keys, TReadingStatusDailyLogs &logs);
    void GetReadingStatusPermanentLogsById(const TIntegerList &keys, TReadingStatusPermanentLogs &logs);
    // from < LogDateTime < to (from <= with inclusive), of every controller
    // for -2.
    void GetReadingStatusDailyLogIdsByDateRange(TIntegerList &keys, int r3300Id, TDateTime from, TDateTime to,
                                                bool inclusive);
    // While the caller's copy time is the job manager's last copy of the
    // daily logs into the permanent log, the logs after since; else every
    // daily log. copyTime is set to the manager's, to ask with next time.
    void GetReadingStatusDailyLogIdsByLatest(TIntegerList &keys, TDateTime &copyTime, TDateTime knownCopyTime,
                                             TDateTime since);
    // from <= LogDate < to.
    void GetReadingStatusPermanentLogIdsByDateRange(TIntegerList &keys, int r3300Id, TDateTime from, TDateTime to);
    // The controller's (any for 0 or less) logs of the listed strings and
    // reading types (empty: any) with from <= LogDate <= to + 1 day.
    void GetReadingStatusPermanentLogsByFilter(int r3300Id, const TIntegerList &stringNumbers,
                                               const TIntegerList &readingTypes, TDateTime from, TDateTime to,
                                               TReadingStatusPermanentLogs &logs);
};

} // namespace server
