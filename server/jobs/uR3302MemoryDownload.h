#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "server/settings/uServerNamespace.h"

namespace model {
class TDeviceInputs;
class TRawMeasurementData;
} // namespace model

namespace server {

class TDownloadExportFiles;
class TMemoryDownloadWorkerThread;
class TServerServices;
class TVeltoServerEngine;

// The measurement-log downloads of an R3302 for one job of a memory-download
// worker, over the controller's pooled web connection: a triggered log
// (charge or discharge) becomes data headers and samples, the continuous
// logs of a string not yet stored become summaries. Each download may keep
// the archive and the CSV text as raw files, stores through the worker's
// engine, may export what it stored, appends its line to Downloads.csv and
// hands the job back through the worker: done, or for a retry followed by
// an exception that ends the run.
//
// A failed download leaves nothing of its own in the database: the headers
// a triggered log stored before a save failed are removed again, with their
// samples, so that the retry stores the log once. A log of which no sample
// matches a measurement input of the string fails the download, its reason
// in the Downloads.csv line: the controller listed it, so it holds data.
//
// Made for one run on the worker's thread, and used there only.
class TR3302MemoryDownload {
public:
    // The worker must outlive the object; its job must still be set.
    TR3302MemoryDownload(const TServerServices &services, TMemoryDownloadWorkerThread &worker);

    // Types 0 (charge) and 1 (discharge) fetch a triggered log, 2 (long
    // term) the summaries; any other type does nothing.
    void DownloadR3302Item();
    void DownloadR3302ChargeDischargeItem();
    void DownloadR3302SummaryItem();

    // The next free raw file name of the job in the downloads folder:
    // "<site>_String<n>_<kind>_<MonoblockStringID>_<k>.<extension>" with the
    // registry's site name as one path component, kind "Charge",
    // "Discharge", "Summary" or "Unknown", and k the smallest number from 0
    // that no file has.
    std::filesystem::path GeneratePersistFilename(const std::string &extension) const;

private:
    // The Downloads.csv line, then the hand-back: done, or a retry and the
    // exception "Failed to download R3302 Item".
    void Finish(bool success, const std::string &errorText, const std::string &exportBaseName);
    // Keys the headers, makes their samples and stores both; on a failure,
    // or when the log gave no sample, raises with nothing stored.
    void StoreRecordings(TDeviceInputs &inputs, const TRawMeasurementData &data);
    // Keeps the archive (through `saveZip`, given the file name) and the
    // unpacked log text as raw files, as the options ask; a failure is
    // logged after its text and the download goes on.
    void PersistRawFiles(const std::function<void(const std::string &file)> &saveZip, const std::string &text,
                         const std::string &zipFailure, const std::string &csvFailure) const;
    // Keeps the unpacked log text as a raw file.
    void PersistCSV(const std::string &text) const;
    // With file exports on: `exportData` writes the data files, then the
    // download log follows. A failure is logged and the download goes on.
    void Export(const std::function<void(TDownloadExportFiles &files)> &exportData);
    // The "[R3302DownloadEvent][DownloadR3302ChargeDischargeItem]" line,
    // with LogMemories on only.
    void DetailLog(const std::string &text) const;
    TVeltoServerEngine &Engine() const;

    // Constant after construction: the borrowed worker and its job.
    const TServerServices &FServices;
    TMemoryDownloadWorkerThread &FWorker;
    const int FJob;
    const int FR3300ID;
    const int FStringNumber;
    const int FMemoryID;
    const int FDownloadType;
};

} // namespace server
