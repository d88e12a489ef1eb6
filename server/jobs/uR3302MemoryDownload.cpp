/*
 * Carries one R3302 download from the web request to the job's final state. Both paths fetch the
 * log as text, parse it into raw measurement data, turn that into records in the worker's lists,
 * save them through the engine and then offer them to the export. Each path reduces its outcome to
 * a success flag, an error text and an export name, which Finish turns into a log line and a done
 * or retry state; a summary job with nothing pending skips that. Failures while keeping raw files
 * or exporting are caught on the way and do not change the flag.
 */
#include "server/jobs/uR3302MemoryDownload.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroExceptions.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uSupportedMeasurementType.h"
#include "model/jobs/uCvMemoryDownloadQueueItem.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/measurements/uDischargeSummaryHeader.h"
#include "model/measurements/uR3302DownloadSummaryInfo.h"
#include "platform/uAtomicFile.h"
#include "model/rules/uRawMeasurementDataReader.h"
#include "model/rules/uRawMeasurementDataToEvents.h"
#include "model/rules/uRawMeasurementDataToSummaries.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/controllers/r3302/uR3302ConnectionMgr.h"
#include "server/controllers/r3302/uR3302RequestDownloadEvent.h"
#include "server/controllers/r3302/uR3302RequestDownloadSummary.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/jobs/uDownloadExportFiles.h"
#include "server/jobs/uMemoryDownloadWorkerThread.h"
#include "server/settings/uServerServices.h"
#include "server/watchers/uSiteExportFolder.h"

#include <functional>
#include <memory>
#include <sstream>
#include <system_error>

namespace server {

namespace fs = std::filesystem;

namespace {

// The queue item carries these numbers, and they are passed on unchanged to the log request, the
// exports and the Downloads.csv line, so they cannot be renumbered here alone.
constexpr int ChargeDownload = 0;
constexpr int DischargeDownload = 1;
constexpr int LongTermDownload = 2;
constexpr int AnyDeviceLevel = -2;
// Serves as both the retry text of the queue item and the message of the exception that follows.
// The actual reason goes to the log and the Downloads.csv line instead.
const std::string FailedDownload = "Failed to download R3302 Item";

// Used for raw file names only. A number outside the three types still gives a word, so a file
// name can be built for it.
std::string KindOf(int downloadType)
{
    switch (downloadType) {
    case ChargeDownload:
        return "Charge";
    case DischargeDownload:
        return "Discharge";
    case LongTermDownload:
        return "Summary";
    default:
        return "Unknown";
    }
}

// The reader works on a stream, so the text is wrapped in one for the call. The callers keep the
// text itself, as the raw CSV file is written from it later.
std::unique_ptr<TRawMeasurementData> ReadLog(const std::string &text)
{
    std::istringstream stream(text);
    return TRawMeasurementDataReader().ReadDataFromStream(stream);
}

// Why a log gave nothing to store, with what of it was read: a log whose
// headers could not be read names no column, and one whose columns are of
// other inputs names columns but matches none.
std::string NoSampleMatched(const TRawMeasurementData &data, int stringNumber)
{
    // Counts only what the parser marked as used. A log with 5 columns, 3 of them used, and 10
    // rows of which none is used reads as "name 3 columns and 0 rows have a time".
    int columns = 0, rows = 0;
    for (int column = 0; column < data.ColumnCount(); ++column)
        columns += data.GetHeader(column).Used ? 1 : 0;
    for (int row = 0; row < data.RowCount(); ++row)
        rows += data.RowUsed(row) ? 1 : 0;
    return "No sample of the measurement log matches a measurement input of string " + std::to_string(stringNumber) +
           ": its headers name " + std::to_string(columns) + " columns and " + std::to_string(rows) +
           " rows have a time";
}

} // namespace

// Takes the job's numbers out of the worker's item once. The later steps read these constants and
// do not go back to the item.
TR3302MemoryDownload::TR3302MemoryDownload(const TServerServices &services, TMemoryDownloadWorkerThread &worker)
    : FServices(services), FWorker(worker), FJob(worker.Item().GetCvMemoryDownloadQueueItemID()),
      FR3300ID(worker.Item().GetR3300ID()), FStringNumber(worker.Item().GetMonoblockStringIndex()),
      FMemoryID(worker.Item().GetMonoblockStringID()),
      FDownloadType(worker.Item().GetDownloadType())
{
}

TVeltoServerEngine &TR3302MemoryDownload::Engine() const
{
    return FWorker.Engine();
}

// A type outside the three returns without reaching Finish, so this class then neither writes a
// log line nor changes the job's state.
void TR3302MemoryDownload::DownloadR3302Item()
{
    switch (FDownloadType) {
    case ChargeDownload:
    case DischargeDownload:
        DownloadR3302ChargeDischargeItem();
        return;
    case LongTermDownload:
        DownloadR3302SummaryItem();
        return;
    default:
        return;
    }
}

// ---- a triggered log ----

void TR3302MemoryDownload::DownloadR3302ChargeDischargeItem()
{
    FWorker.SetProgress(-1);
    // These three are declared outside the try block because Finish needs them on success and on
    // failure alike. The export name stays empty unless an export gets far enough to set it.
    bool success = false;
    std::string errorText;
    std::string exportBaseName;
    try {
        FWorker.SetProgress(0);
        // The shared pointer keeps the connection alive to the end of the try block. The request
        // below refers to it and is still used after Execute, when the archive is saved.
        const std::shared_ptr<TR3302Connection> connection = FServices.R3302Pool().GetConnection(FR3300ID);
        TDeviceInputs inputs;
        Engine().DeviceInputs().GetDeviceInputsForMBString(FR3300ID, FStringNumber, inputs);
        // Only types 0 and 1 are sent here by DownloadR3302Item, so whatever is not a discharge is
        // a charge.
        const std::string mode = FDownloadType == DischargeDownload ? "D" : "C";

        std::ostringstream log;
        // The stream is handed over by reference, so it is declared before the request and
        // outlives it. The log has to be selected before Execute runs the request.
        TR3302RequestDownloadEvent request(*connection, log);
        request.SelectLog(FMemoryID, FStringNumber, FDownloadType);
        request.Execute();
        FWorker.SetProgress(10);

        const std::string text = log.str();
        const std::unique_ptr<TRawMeasurementData> data = ReadLog(text);
        TSupportedMeasurementTypes types;
        Engine().RealTime().GetSupportedMeasurementTypesForString(FR3300ID, FStringNumber, AnyDeviceLevel, types);

        // Done before headers are built, so a log that later yields no sample or fails to save
        // still leaves its raw files. The lambda borrows the request and is called only within
        // this call.
        PersistRawFiles([&](const std::string &file) { request.SaveZip(file); }, text,
                        "[R3302DownloadEvent][DownloadR3302ChargeDischargeItem]Failed to persist download zip file:",
                        "[R3302DownloadEvent][DownloadR3302ChargeDischargeItem]Failed to persist download csv file:");

        // These lists belong to the worker and are filled by reference. They are emptied first,
        // because records left in them would be saved and exported along with this log.
        TDeviceInputDataHeaders &headers = FWorker.TotalHeaders();
        TDeviceInputDataDetails &details = FWorker.TotalDetails();
        headers.Clear();
        details.Clear();
        FWorker.SetProgress(20);

        // Runs before headers and samples are taken from the raw data, as a later recalculation
        // would not reach them. A failure is only logged, and the download goes on.
        if (FWorker.Options().SumBlockVoltage) {
            try {
                TRawMeasurementDataToEvents::RecalculateStringVoltage(*data, inputs);
            } catch (const std::exception &e) {
                Log(std::string("[Memories]Failed to CalculateStringVoltage:") + e.what() +
                        "R3300ID:" + std::to_string(FR3300ID) + "StringId:" + std::to_string(FMemoryID) +
                        "StringIndex:" + std::to_string(FStringNumber),
                    ltException);
            }
        }
        // Only types marked for event download give headers. More than one type can qualify, and
        // each hands the same list on to the next.
        for (const TSupportedMeasurementType *type : types.Records())
            if (type->GetDoesEventDownload())
                TRawMeasurementDataToEvents::GenerateHeadersFromRawData(inputs, type->GetDeviceType(), mode, FMemoryID,
                                                                        *data, headers);
        FWorker.SetProgress(30);

        StoreRecordings(inputs, *data);

        // The recordings are already stored at this point. A failure in this block is therefore
        // only logged and the download still counts as successful.
        if (FDownloadType == DischargeDownload && FWorker.Options().DischargeDuration) {
            try {
                DetailLog("CalculateDischargeDuration...");
                FWorker.CalculateFalwickData(headers, details, inputs);
                DetailLog("CalculateDischargeDuration Complete");
                // Only the discharge summary headers are saved here, after the calculation. The
                // test compares the class object itself, so a header of a derived class would not
                // match.
                for (TDeviceInputDataHeader *header : headers.Records())
                    if (header->ItemClass() == &TDischargeSummaryHeader::StaticClass())
                        Engine().Measurements().SaveDeviceInputDataHeader(*header);
            } catch (const std::exception &e) {
                DetailLog(std::string("CalculateDischargeDuration Failed:") + e.what());
            }
        }

        FWorker.SetProgress(90);
        Export([&](TDownloadExportFiles &files) {
            exportBaseName = files.ExportEvent(FR3300ID, FStringNumber, details, headers, inputs, FDownloadType);
        });
        FWorker.SetProgress(100);
        // Set as the last step, so an exception from any step above leaves it false and leads to a
        // retry.
        success = true;
    } catch (const std::exception &e) {
        errorText = e.what();
        // The retry's own lines do not say why.
        Log("Triggered log download error " + ExceptionClassName(e) + ":" + errorText, ltNormal);
    }
    // Called outside the try block on purpose of order: on failure Finish throws, and that
    // exception has to reach the caller. Caught above, it would be logged as a download error and
    // Finish would run a second time.
    Finish(success, errorText, exportBaseName);
}

// Expects generated headers and an empty sample list. An old sample left in the list would hide
// from the check below that this log gave none.
void TR3302MemoryDownload::StoreRecordings(TDeviceInputs &inputs, const TRawMeasurementData &data)
{
    TDeviceInputDataHeaders &headers = FWorker.TotalHeaders();
    TDeviceInputDataDetails &details = FWorker.TotalDetails();
    // Nothing is stored unless all is: the retry downloads the whole log
    // again.
    FWorker.AssignHeaderKeys(headers);
    FWorker.SetProgress(40);
    TRawMeasurementDataToEvents::GenerateDetailsFromRawData(inputs, headers, data, details);
    // A listed log holds samples: none matched means it was not read.
    if (details.IsEmpty())
        throw Exception(NoSampleMatched(data, FStringNumber));
    FWorker.SetProgress(60);
    DetailLog("Save " + std::to_string(headers.Count()) + " headers to the database");
    DetailLog("Save " + std::to_string(details.Count()) + " details to database");
    // Reached only when there is at least one sample, so a log without a match is turned down
    // before the save.
    FWorker.SaveRecordings(headers, details);
    FWorker.SetProgress(80);
}

// ---- the summaries of a string ----

void TR3302MemoryDownload::DownloadR3302SummaryItem()
{
    bool success = false;
    std::string errorText;
    std::string exportBaseName;
    try {
        FWorker.SetProgress(0);
        const std::shared_ptr<TR3302Connection> connection = FServices.R3302Pool().GetConnection(FR3300ID);
        TR3302DownloadSummaryInfoes pending;
        Engine().Commands().GetR3302UndownloadedSummaryIds(FR3300ID, FStringNumber, pending);
        // Nothing pending counts as done, not as a failure. The return skips Finish, so no
        // Downloads.csv line is written for such a job.
        if (pending.IsEmpty()) {
            Log("[Memories]R3302:" + std::to_string(FR3300ID) + " String Index:" + std::to_string(FStringNumber) +
                    " reported no Long Term timestamps to download",
                ltDebug);
            FWorker.SetItemStateToComplete();
            return;
        }

        TSupportedMeasurementTypes types;
        Engine().RealTime().GetSupportedMeasurementTypesForString(FR3300ID, FStringNumber, AnyDeviceLevel, types);
        TDeviceInputs inputs;
        // The same list is passed for each supported type, so this relies on the call adding to it
        // and not starting it over.
        for (const TSupportedMeasurementType *type : types.Records())
            Engine().DeviceInputs().GetDeviceInputsForMBString(FR3300ID, FStringNumber, inputs, type->GetDeviceType());

        // The pending timestamps all go into one request: three pending summaries mean one
        // download with three timestamps. A failure therefore sends the whole set to the retry.
        TIntegerList timestamps;
        for (const TR3302DownloadSummaryInfo *summary : pending.Records())
            timestamps.Add(summary->GetTimestamp());
        std::ostringstream log;
        TR3302RequestDownloadSummary request(*connection, log);
        request.SelectSummaries(FStringNumber, timestamps);
        request.Execute();
        FWorker.SetProgress(20);
        const std::string text = log.str();
        const std::unique_ptr<TRawMeasurementData> data = ReadLog(text);
        FWorker.SetProgress(40);
        TDeviceInputSummarys &summaries = FWorker.TotalSummaries();
        TRawMeasurementDataToSummaries::GenerateSummariesFromRawData(inputs, summaries, *data);
        FWorker.SetProgress(60);
        Log("[Memories]Loaded " + std::to_string(summaries.Count()) + " summaries from monitor", ltDebug);

        PersistRawFiles([&](const std::string &file) { request.SaveZip(file); }, text,
                        "[Memories]Failed to persist zip download file:",
                        "[Memories]Failed to persist csv download file:");

        // The controller listed these days as held: no summary means the
        // log was not read. The raw files above are kept for a look.
        if (summaries.IsEmpty())
            throw Exception(NoSampleMatched(*data, FStringNumber));
        // One transaction: a failure stores none of them.
        Engine().Measurements().SaveSummaryData(summaries);
        FWorker.SetProgress(80);
        Log("[Memories]Saved " + std::to_string(summaries.Count()) + " supported summaries", ltDebug);

        Export([&](TDownloadExportFiles &files) {
            if (!summaries.IsEmpty())
                exportBaseName = files.ExportSummaries(FR3300ID, FStringNumber, summaries, inputs, FDownloadType);
        });
        FWorker.SetProgress(100);
        success = true;
    } catch (const std::exception &e) {
        errorText = e.what();
        Log("Summary memory download error " + ExceptionClassName(e) + ":" + errorText, ltNormal);
    }
    Finish(success, errorText, exportBaseName);
}

// ---- shared steps ----

void TR3302MemoryDownload::Finish(bool success, const std::string &errorText, const std::string &exportBaseName)
{
    // Has its own try block so that a failed append cannot keep the job from getting its state
    // below.
    try {
        FWorker.ExportFiles().LogDownload(FR3300ID, Now(), FMemoryID, exportBaseName, success, errorText,
                                          FDownloadType);
    } catch (const std::exception &e) {
        Log(std::string("Failed to append log:") + e.what(), ltNormal);
    }
    if (success) {
        FWorker.SetItemStateToComplete();
        return;
    }
    // The state is set before the exception leaves, so the item is already marked for its retry
    // when the caller sees the failure.
    FWorker.SetItemStateToRetry(FailedDownload);
    throw Exception(FailedDownload);
}

void TR3302MemoryDownload::PersistRawFiles(const std::function<void(const std::string &file)> &saveZip,
                                           const std::string &text, const std::string &zipFailure,
                                           const std::string &csvFailure) const
{
    // The archive and the text are guarded separately, so a failed archive does not cost the CSV
    // file. Each looks for its own free number: with only a "_0.csv" present, the new files end in
    // "_0.zip" and "_1.csv".
    if (FWorker.Options().PersistZip) {
        try {
            saveZip(GeneratePersistFilename("zip").string());
        } catch (const std::exception &e) {
            Log(zipFailure + e.what(), ltException);
        }
    }
    if (FWorker.Options().PersistCSV) {
        try {
            PersistCSV(text);
        } catch (const std::exception &e) {
            Log(csvFailure + e.what(), ltException);
        }
    }
}

void TR3302MemoryDownload::Export(const std::function<void(TDownloadExportFiles &files)> &exportData)
{
    if (!FWorker.Options().FileExportEnabled)
        return;
    // The data files and the log file share one try block, so when exportData fails the log file
    // is not written. The records are already stored by then, which is why the job can still end
    // as done.
    try {
        TDownloadExportFiles files = FWorker.ExportFiles();
        exportData(files);
        files.WriteLogFile(FR3300ID, FStringNumber, FDownloadType);
    } catch (const std::exception &) {
        Log("[Memories][Export]Failed to export data. Site:" + std::to_string(FR3300ID) +
                " string:" + std::to_string(FStringNumber) + " type:" + std::to_string(FDownloadType),
            ltNormal);
    }
}

fs::path TR3302MemoryDownload::GeneratePersistFilename(const std::string &extension) const
{
    const fs::path folder(FWorker.Options().DownloadsFolder);
    // With the site component "North", string 2, a charge log and memory ID 15, the first archive
    // is named "North_String2_Charge_15_0.zip".
    const std::string stem = SiteNameToPathComponent(FServices.Controllers().GetSiteName(FR3300ID)) + "_String" +
                             std::to_string(FStringNumber) + "_" + KindOf(FDownloadType) + "_" +
                             std::to_string(FMemoryID) + "_";
    for (int number = 0;; ++number) {
        const fs::path file = folder / (stem + std::to_string(number) + "." + extension);
        std::error_code error;
        // Looks at the entry itself and does not follow links, so a link whose target is gone
        // still counts as taken. A folder that does not exist yet has no entries, and number 0 is
        // returned at once.
        if (!fs::exists(fs::symlink_status(file, error)))
            return file;
    }
}

void TR3302MemoryDownload::PersistCSV(const std::string &text) const
{
    const fs::path file = GeneratePersistFilename("csv");
    std::error_code error;
    // A folder that already exists is no error here. The error code form lets a real failure be
    // raised with the folder's name in it.
    fs::create_directories(file.parent_path(), error);
    if (error)
        throw EInOutError("Cannot create folder " + file.parent_path().string() + ": " + error.message());
    // Choosing a name does not reserve it. If a file of that name has appeared since, the call
    // returns false and the text is not kept, which PersistRawFiles logs.
    if (!platform::CreateFileAtomic(file.string(), text))
        throw EInOutError("Cannot create file " + file.string() + ": it exists");
}

// Callers build their text before the switch is tested, so costly work does not belong in the
// argument.
void TR3302MemoryDownload::DetailLog(const std::string &text) const
{
    if (FWorker.LogMemories())
        Log("[R3302DownloadEvent][DownloadR3302ChargeDischargeItem][ID:" + std::to_string(FJob) + "]" + text,
            ltDebug);
}

} // namespace server
