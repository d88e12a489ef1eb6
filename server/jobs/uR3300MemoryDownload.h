#pragma once

#include "KroShare/uIntegerItem.h"
#include "KroShare/uKroDateTime.h"
#include "server/controllers/r3300/uR3300Procedures.h"
#include "server/settings/uServerNamespace.h"

#include <memory>
#include <string>

namespace model {
class TDeviceInput;
class TDeviceInputDataDetails;
class TDeviceInputDataHeaders;
class TDeviceInputSummarys;
class TDeviceInputs;
} // namespace model

namespace kroshare {
class TItems;
} // namespace kroshare

namespace server {

class TCvDeviceInputMemoryDownload;
class TCvModBConnection;
class TDownloadTiming;
class TMemoryDownloadWorkerThread;
class TServerServices;

// The download of an R3300 memory job (charge, discharge, long-term,
// ohmic values): checks the controller's identity and the memory's state,
// reads the memory of every input of the job's string within the
// controller's time window, stores the data, raises the "Download Error"
// event for inputs that failed, deletes the memory on the controller when
// asked and hands the job back through the worker, once.
//
// What one download leaves half done is taken back: a failure while storing
// removes what the job stored and the job is retried; the memory is deleted
// on the controller only when every input was read.
//
// Runs on the worker's thread, once per object; the worker is borrowed and
// must outlive the download.
class TR3300MemoryDownload {
public:
    TR3300MemoryDownload(const TServerServices &services, TMemoryDownloadWorkerThread &worker);
    ~TR3300MemoryDownload();
    TR3300MemoryDownload(const TR3300MemoryDownload &) = delete;
    TR3300MemoryDownload &operator=(const TR3300MemoryDownload &) = delete;

    // The whole download; the job is handed back on every path, an exception
    // (which the worker logs) counting as a failed download.
    void DownloadR3300Item();

    // Appends copies of the new headers; a new header with the input, start,
    // mode and limits of one already in the target raises "A Duplicate
    // header has been added for this session", appending none.
    static void AddHeaderItems(const TDeviceInputDataHeaders &newHeaders, TDeviceInputDataHeaders &target);

private:
    void Init();
    void Download(TDeviceInputs &inputs);
    // The closing decision: done, or a retry after a failed download.
    void CloseJob(int inputCount);
    bool MemoryReadyForDownload();
    bool GetLimits();
    void PopulateDeviceInputs(TDeviceInputs &inputs);
    void AddDeviceInputsForNewMBString();
    void GetMonitorMemories(TDeviceInputs &inputs);
    void ReadInputs(TDeviceInputs &inputs, TCvModBConnection &connection);
    // False when the server's stop ended the reading.
    bool ReadInputsInWindow(TDeviceInputs &inputs, TCvModBConnection &connection, TDateTime started,
                            TDownloadTiming &timing);
    bool DownLoadMemory(TDeviceInput &input, TCvModBConnection &connection);
    // One try of the input's reader into its own lists.
    void ReadMemory(TCvDeviceInputMemoryDownload &reader, TDeviceInput &input, int retry,
                    TDeviceInputDataHeaders &headers, TDeviceInputDataDetails &details,
                    TDeviceInputSummarys &summaries);
    std::unique_ptr<TCvDeviceInputMemoryDownload> Reader(TDeviceInput &input, TCvModBConnection &connection);
    void RemoveDuplicates(TDeviceInput &input, TDeviceInputSummarys &summaries);
    static void AddItems(const TItems &source, TItems &target);
    void SaveMonitorMemories(TDeviceInputs &inputs);
    // Takes back from the database what this job stored; false (logged)
    // when that failed.
    bool DeleteStoredData();
    void DeleteMemoryOnMonitor(bool inputFailed);
    // The export files and the download log; a failure is logged.
    void Export(const TDeviceInputs &inputs);

    // "Monitor:<id>; Mode:<type> memory; <location> : <text>".
    std::string ErrorLine(const std::string &location, const std::string &text) const;
    std::string InputErrorLine(const TDeviceInput &input, const std::string &text) const;
    void LogDetail(const std::string &text);
    void MemoryLog(const std::string &text);
    void LogInputDetail(const TDeviceInput &input, int retry, const std::string &text);

    // Constant after construction.
    const TServerServices &FServices;
    TMemoryDownloadWorkerThread &FWorker;
    const int FR3300ID;
    const int FStringNumber;
    const int FDownloadType;

    // The download's own, reset by Init.
    bool FDownloadFailed = false;
    bool FMemoryIsEmpty = false;
    // An input's memory could not be read, though the job goes on.
    bool FInputFailed = false;
    int FTrigid = 0;
    TMemoryInfo FMemoryInfo;
    TMBLimitsTable FMBLimitsTable;
    TIntegerItems FImpLimitsTable;
    TR3300StrVLimit FStringVoltageLimits;
    // Copies of the headers once they and their samples are stored: what a
    // failed deletion on the controller takes back.
    std::unique_ptr<TDeviceInputDataHeaders> FStoredHeaders;
    bool FStored = false;
};

} // namespace server
