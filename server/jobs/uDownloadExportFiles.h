#pragma once

#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"
#include "server/settings/uServerNamespace.h"

#include <filesystem>
#include <string>
#include <vector>

namespace model {
class TCvR3300;
class TDeviceInput;
class TDeviceInputDataDetails;
class TDeviceInputDataHeaders;
class TDeviceInputSummarys;
class TDeviceInputs;
class TSiteInfo;
} // namespace model

namespace server {

class TServerServices;
class TVeltoServerEngine;
struct TServerParameters;

// An export that cannot find what it describes (a controller not stored).
KRO_DECLARE_EXCEPTION(EDownloadExport, Exception);

// What the download export files and logs take from the settings.
struct TDownloadExportOptions {
    // [FILE EXPORT] EXPORT_XML_DATA and EXPORT_CSV_DATA: the data files
    // written as record XML and as CSV. Whether exports run at all
    // (ENABLED) is the callers' decision.
    bool ExportXMLData = false;
    bool ExportCSVData = true;
    // Absolute folders: the downloads-export root (one folder per site
    // below it) and the log folder (Downloads.csv, "Downloads/" with the
    // download logs, the timing files).
    std::filesystem::path ExportRoot;
    std::filesystem::path LogFolder;
};

// The options of the running server's settings.
TDownloadExportOptions DownloadExportOptionsFromServerParameters(const TServerParameters &parameters);

// The files a memory download leaves besides the database: the per-site
// export folder with "SITE STRUCTURE.xml" and the data files, the numbered
// download logs "Downloads/Download<n>.log" and the lines of Downloads.csv.
// Site names (from controllers and clients) become folder and file names
// only through SiteNameToPathComponent (server/watchers/uSiteExportFolder.h). Every
// file appears whole or not at all, except Downloads.csv, which grows by
// whole lines.
//
// One thread uses an object (its engine's); objects on several threads may
// write the same folders at once: download log numbers are taken without
// overwriting, Downloads.csv lines are appended under a file lock.
class TDownloadExportFiles {
public:
    // `services` and `engine` are borrowed and must outlive the object; the
    // engine is used on the object's thread only.
    TDownloadExportFiles(const TServerServices &services, TVeltoServerEngine &engine, TDownloadExportOptions options);

    const TDownloadExportOptions &Options() const { return FOptions; }

    // Download types 0 to 3 as "Charge", "Discharge", "Summary",
    // "Impedance"; any other "Unknown".
    static std::string MeasurementTypeToStr(int downloadType);

    // The controller's export folder below the export root (named after its
    // SiteName), created with every missing parent. EInOutError when it
    // cannot be, or when it would not lie directly below the root.
    std::filesystem::path GetExportDirectory(const TCvR3300 &controller) const;

    // Writes "SITE STRUCTURE.xml" into the export folder unless it exists:
    // the controller, its site record and its inputs as record XML, written
    // as "SITE STRUCTURE.tmp" first. An existing file is never replaced.
    // The first form loads the three (the inputs from the device-input
    // store); EDownloadExport for a controller not stored.
    void ExportStructure(int r3300Id);
    // `siteInfo` may be nullptr (a controller without a site record).
    void ExportStructure(const TCvR3300 &controller, const TSiteInfo *siteInfo, const TDeviceInputs &inputs);

    // Writes the data of a charge or discharge download as "<base>.xml"
    // and "<base>.csv" by the options (CSV as charges for type 0, else as
    // discharges), replacing files of the same name, and answers the base
    // name: export folder / "<site> - [Charge][String <n>][dd-mmm-yy]
    // [hh.nn.ss]" ("[Discharge]" for type 1, "[Unknown]" for others), dated
    // by the last string-voltage header (now when there is none) and ending
    // in "[<seconds>s]" when that header is a discharge summary header with
    // a span above 0 s. Headers and samples are the stored ones, inputs
    // those they belong to. EDownloadExport for a controller not stored;
    // EInOutError or the writers' errors when a file cannot be written
    // (none is left half written).
    std::string ExportEvent(int r3300Id, int stringNumber, const TDeviceInputDataDetails &samples,
                            const TDeviceInputDataHeaders &headers, const TDeviceInputs &inputs, int downloadType);
    // The same for the summaries of a long-term or impedance download:
    // "<site> - [Summary][String <n>][date][time][<d> Days]" ("[Impedance]"
    // for type 3, "[Unknown]" for types other than 2 and 3), dated by the
    // earliest of now and the string-voltage summaries' times, d the number
    // of distinct string-voltage summary times.
    std::string ExportSummaries(int r3300Id, int stringNumber, const TDeviceInputSummarys &summaries,
                                const TDeviceInputs &inputs, int downloadType);

    // Writes the next download log, "Download<n>.log" in the log folder's
    // "Downloads" (created when missing) for the smallest n from 2 up that
    // no file has, as INI section [Download] with R3300ID, Sitename (the
    // registry's), Type, String and LogTime (now, as a day number). Answers
    // its path. EInOutError when it cannot be written.
    std::filesystem::path WriteLogFile(int r3300Id, int stringNumber, int downloadType);

    // Appends one line to the log folder's Downloads.csv (created when
    // missing): time, controller, the registry's site name, the download
    // type's text, MonoblockStringID, the file name of the export base name
    // (empty for none), "Success" or "Fail", the error text. Cells holding a
    // comma, a quote or a line break are quoted. EInOutError on a file
    // error.
    void LogDownload(int r3300Id, TDateTime time, int monoblockStringId, const std::string &exportBaseName,
                     bool success, const std::string &errorText, int downloadType);

private:
    // Constant after construction.
    const TServerServices &FServices;
    TVeltoServerEngine &FEngine;
    const TDownloadExportOptions FOptions;
};

// The timing lines of one R3300 memory download: one per input read, then
// saved as "Velto Server - Download Timing - <site> - <yyyy-mm-dd hh.nn.ss>.csv"
// in the log folder. One thread uses an object.
class TDownloadTiming {
public:
    // `services` must outlive the object.
    TDownloadTiming(const TServerServices &services, std::filesystem::path logFolder);

    // The input at `position` (from 0) of `count` was read from `start` to
    // `end`. The site name is the registry's for the input's controller.
    void Add(const TDeviceInput &input, int position, int count, TDateTime start, TDateTime end);

    const std::vector<std::string> &Lines() const { return FLines; }

    // Writes the lines, the file named after the site of the last input
    // added (none when no input was), and answers the file. A failure is
    // logged ("Failed to save memory download time to file:"), not raised,
    // and answers an empty path.
    std::filesystem::path Save() const;

private:
    // Constant after construction.
    const TServerServices &FServices;
    const std::filesystem::path FLogFolder;

    // The object's thread's only.
    std::vector<std::string> FLines;
    std::string FSiteName;
};

} // namespace server
