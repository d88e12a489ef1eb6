/*
 * Turns one memory download into files: XML and CSV data exports per site, a one-time structure
 * file, a numbered log file, lines in a shared CSV history and a timing table. The two data
 * exporters work alike: they take a date and a tag from the string-voltage records, load the
 * stored controller, build a base name from these, and let a writer fill a temporary file that is
 * then renamed onto the target. Three ways of putting text on disk give different guarantees: a
 * rename replaces the target, a hard link refuses to, and a locked append adds to it. The base
 * name an exporter returns is in the form that the history line accepts, which keeps just its last
 * component.
 */
#include "server/jobs/uDownloadExportFiles.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroUtils.h"
#include "model/exports/uExportXMLWriter.h"
#include "model/exports/uExporterCSVFileFormat.h"
#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/measurements/uDischargeSummaryHeader.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uSiteInfo.h"
#include "platform/uAtomicFile.h"
#include "platform/uPlatformError.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "server/watchers/uSiteExportFolder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace server {

namespace fs = std::filesystem;

namespace {

// The system's fixed date-time forms: in file lines, and in file names.
constexpr std::string_view LineDateTimeFormat = "yyyy-mm-dd hh:nn:ss";
constexpr std::string_view FileNameDateTimeFormat = "yyyy-mm-dd hh.nn.ss";

// Compared with the number parsed from an input's device type text. Records of such inputs date
// the exports and supply the duration or day count in their names.
constexpr int StringVoltageDeviceType = 3;
constexpr int FirstDownloadLogNumber = 2;

const std::string SiteStructureName = "SITE STRUCTURE";

// The error number is an argument because callers get it either from errno or from a
// std::error_code, and because building the message could itself change errno.
[[noreturn]] void RaiseFileError(const std::string &what, const fs::path &file, int error)
{
    throw EInOutError(what + " " + file.string() + ": " + std::strerror(error));
}

// An INI value on one line: a line break inside would start a key of its own.
std::string OneLine(std::string text)
{
    // Characters are replaced one for one, so a name holding "\r\n" ends up with two spaces there
    // and keeps its length.
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return text;
}

// Whole seconds of a span, negative spans counting as none.
std::int64_t WholeSeconds(TDateTime from, TDateTime to)
{
    // The difference is a fraction of a day. Rounding to milliseconds before the integer division
    // keeps floating-point noise from losing a second: 89999.9999 ms becomes 90000 and gives 90 s,
    // while a true 1999 ms still gives 1 s.
    const std::int64_t milliseconds = std::llround((to - from) * MSecsPerDay);
    return milliseconds > 0 ? milliseconds / 1000 : 0;
}

// The device type of each input by its key.
class TDeviceTypes {
public:
    explicit TDeviceTypes(const TDeviceInputs &inputs)
    {
        // A device type that is not a number is stored as -1 and so never counts as string
        // voltage. emplace keeps the first entry when a key occurs twice.
        for (const TDeviceInput *input : inputs.Records())
            FTypes.emplace(input->GetDeviceInputID(), StrToIntDef(input->GetDeviceType(), -1));
    }

    bool IsStringVoltage(int deviceInputId) const
    {
        // A key that is not in the list answers false, so a record whose input was not passed in
        // has no influence on an export's name.
        const auto found = FTypes.find(deviceInputId);
        return found != FTypes.end() && found->second == StringVoltageDeviceType;
    }

private:
    std::unordered_map<int, int> FTypes;
};

// A copy of the record appended to the list.
void AddCopy(TItems &list, const TItem &record)
{
    // The new item is made from the record's runtime class, not from the static type TItem, so
    // that a derived record is copied as what it is.
    TItem *copy = list.Add(record.ItemClass());
    TItemUpdate bracket(*copy, false);
    copy->Assign(record);
}

// A file written under a temporary name and removed unless it was put in
// place.
class TTemporaryFile {
public:
    explicit TTemporaryFile(fs::path path) : FPath(std::move(path)) {}
    ~TTemporaryFile()
    {
        // The error_code overload cannot throw, which a destructor needs. After MoveTo the name is
        // already gone and nothing happens; after MoveToNew the file has two names, and removing
        // this one leaves the target intact.
        std::error_code ignored;
        fs::remove(FPath, ignored);
    }
    // A copy would remove the same path a second time, possibly while the other object is still
    // writing it.
    TTemporaryFile(const TTemporaryFile &) = delete;
    TTemporaryFile &operator=(const TTemporaryFile &) = delete;

    const fs::path &Path() const { return FPath; }

    // Replaces the target.
    void MoveTo(const fs::path &target) const
    {
        std::error_code error;
        // Temporary and target lie in the same folder, so the rename stays within one file system
        // and swaps the file in a single step. Readers see the old content or the new, not a
        // mixture.
        fs::rename(FPath, target, error);
        if (error)
            RaiseFileError("Cannot replace", target, error.value());
    }

    // Puts the file in place only when the target does not exist, also
    // when it appeared a moment ago (the link fails then).
    void MoveToNew(const fs::path &target) const
    {
        // link() tests and creates in one step, which a check followed by a rename could not do.
        // EEXIST counts as success because the file already there is meant to stay.
        if (::link(FPath.c_str(), target.c_str()) != 0 && errno != EEXIST)
            RaiseFileError("Cannot create", target, errno);
    }

private:
    const fs::path FPath;
};

// Writes a data file through `write` under the name + ".tmp" and then puts
// it in place of any file of that name.
void WriteReplacing(const std::string &path, const std::function<void(const std::string &)> &write)
{
    // Constructed before the writer runs, so an exception from `write` or from the move still
    // removes the partial file, and an existing target keeps its old content.
    const TTemporaryFile temporary(path + ".tmp");
    write(temporary.Path().string());
    temporary.MoveTo(path);
}

// Appends the text under an exclusive lock of the file, so lines of several
// writers never mix; a failed write is cut off again.
void AppendLocked(const fs::path &file, std::string_view text)
{
    // O_APPEND places each write at the current end of the file, even if another process extended
    // it after the open. O_CLOEXEC keeps the handle, and with it the lock, out of programs started
    // meanwhile.
    const int handle = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (handle < 0)
        RaiseFileError("Cannot open", file, errno);
    const auto fail = [&](const char *what) {
        // Saved before close(), which may overwrite errno.
        const int error = errno;
        ::close(handle);
        RaiseFileError(what, file, error);
    };
    // Waits until the other writers are done. A signal can interrupt the wait with EINTR, which is
    // no failure, so the call is repeated. Closing the handle releases the lock.
    while (::flock(handle, LOCK_EX) != 0)
        if (errno != EINTR)
            fail("Cannot lock");
    // The size must be read while the lock is held; before that, another writer could still be
    // adding lines, and cutting back to the older size would delete them.
    struct stat before {};
    if (::fstat(handle, &before) != 0)
        fail("Cannot read the size of");
    // write() may accept just part of the text, so the loop goes on with the rest. If a file has
    // 1000 bytes and an 80-byte line fails after 30, the file is cut from 1030 back to 1000.
    for (std::string_view rest = text; !rest.empty();) {
        const ssize_t count = ::write(handle, rest.data(), rest.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            // A count of 0 sets no errno, so EIO is reported for it. The number is kept across
            // ftruncate(), which may change errno, and put back because `fail` reads it from
            // there.
            const int error = count < 0 ? errno : EIO;
            (void)::ftruncate(handle, before.st_size);
            errno = error;
            fail("Cannot append to");
        }
        rest.remove_prefix(static_cast<std::size_t>(count));
    }
    // Some file systems report a failed write only at close, so its result counts as part of the
    // append.
    if (::close(handle) != 0)
        RaiseFileError("Cannot append to", file, errno);
}

void CreateFolder(const fs::path &folder)
{
    std::error_code error;
    // A folder that already exists is not an error here, so callers can ask for it before each
    // write.
    fs::create_directories(folder, error);
    if (error)
        RaiseFileError("Cannot create the folder", folder, error.value());
}

// The base name of a data export in the folder.
std::string ExportBaseName(const fs::path &folder, const std::string &siteName, const std::string &kindTag,
                           int stringNumber, TDateTime time, const std::string &lastTag)
{
    // The result has no extension, and the XML and CSV files share it. Because "hh.nn.ss" contains
    // dots, callers append ".xml" or ".csv" as text; path functions that replace an extension
    // would cut the name off inside the time.
    const std::string name = SiteNameToPathComponent(siteName) + " - " + kindTag + "[String " +
                             IntToStr(stringNumber) + "]" + "[" + FormatDateTime("dd-mmm-yy", time) + "]" + "[" +
                             FormatDateTime("hh.nn.ss", time) + "]" + lastTag;
    return (folder / name).string();
}

// The stored controller an export describes, with its site record when it
// has one, loaded by the export's thread for that export only.
class TStoredSite {
public:
    // EDownloadExport for a controller not stored.
    TStoredSite(TVeltoServerEngine &engine, int r3300Id) : FController(engine.Sites().GetR3300(r3300Id, FR3300s))
    {
        // Throwing here means that a constructed object has a controller, which is why
        // Controller() dereferences the pointer without a test. The site record is optional and
        // may stay null.
        if (!FController)
            throw EDownloadExport("No controller is stored with the id " + IntToStr(r3300Id));
        FSiteInfo = engine.Sites().GetSiteInfoForR3300(r3300Id, FSiteInfoes);
    }

    const TCvR3300 &Controller() const { return *FController; }
    const TSiteInfo *SiteInfo() const { return FSiteInfo; }

    // A record XML export starts with the controller, its site record and
    // the inputs.
    void AddTo(TExportXMLWriter &writer, const TDeviceInputs &inputs) const
    {
        writer.AddR3300s(FR3300s);
        writer.AddSiteInfoes(FSiteInfoes);
        writer.AddDeviceInputs(inputs);
    }

private:
    // Constant after construction; the lists come first, the records they
    // own are pointed at.
    TCvR3300s FR3300s;
    TSiteInfoes FSiteInfoes;
    // Its initializer fills FR3300s. Members are initialized in the order of declaration, so
    // FR3300s has to stay above this line.
    const TCvR3300 *const FController;
    const TSiteInfo *FSiteInfo = nullptr;
};

} // namespace

TDownloadExportOptions DownloadExportOptionsFromServerParameters(const TServerParameters &parameters)
{
    // The values are copied, so a later change of the parameters does not reach an export object
    // already built from them.
    TDownloadExportOptions options;
    options.ExportXMLData = parameters.FileExport.ExportXMLData;
    options.ExportCSVData = parameters.FileExport.ExportCSVData;
    options.ExportRoot = parameters.Directories.ExportDownloads;
    options.LogFolder = parameters.Directories.Log;
    return options;
}

TDownloadExportFiles::TDownloadExportFiles(const TServerServices &services, TVeltoServerEngine &engine,
                                           TDownloadExportOptions options)
    : FServices(services), FEngine(engine), FOptions(std::move(options))
{
}

std::string TDownloadExportFiles::MeasurementTypeToStr(int downloadType)
{
    // Used for the log texts. The tags in export names are chosen separately by each exporter, so
    // type 2 reads "Summary" here but gives "[Unknown]" in a name built by ExportEvent.
    switch (downloadType) {
    case 0: return "Charge";
    case 1: return "Discharge";
    case 2: return "Summary";
    case 3: return "Impedance";
    default: return "Unknown";
    }
}

fs::path TDownloadExportFiles::GetExportDirectory(const TCvR3300 &controller) const
{
    // The data exporters call this before they look at the XML and CSV options, so the site's
    // folder is created even when both are off.
    return GetSiteExportDirectory(FOptions.ExportRoot, controller.GetSiteName());
}

void TDownloadExportFiles::ExportStructure(int r3300Id)
{
    // Comes first so that an unknown id throws before the inputs are read and before a folder is
    // created.
    const TStoredSite site(FEngine, r3300Id);
    TDeviceInputs inputs;
    FEngine.DeviceInputs().GetDeviceInputsForR3300(r3300Id, inputs);
    ExportStructure(site.Controller(), site.SiteInfo(), inputs);
}

void TDownloadExportFiles::ExportStructure(const TCvR3300 &controller, const TSiteInfo *siteInfo,
                                           const TDeviceInputs &inputs)
{
    const fs::path folder = GetExportDirectory(controller);
    const fs::path target = folder / (SiteStructureName + ".xml");
    std::error_code error;
    // symlink_status does not follow links, so a link that leads nowhere also counts as an
    // existing file. If the status cannot be read, the answer is false and the export goes on.
    // This test merely saves work; MoveToNew makes the binding decision.
    if (fs::exists(fs::symlink_status(target, error)))
        return;

    TCvR3300s r3300s;
    // The writer takes lists, so the single controller is copied into one of its own. Without a
    // site record the second list is still passed, just empty.
    AddCopy(r3300s, controller);
    TSiteInfoes siteInfoes;
    if (siteInfo)
        AddCopy(siteInfoes, *siteInfo);
    TExportXMLWriter writer;
    writer.AddR3300s(r3300s);
    writer.AddSiteInfoes(siteInfoes);
    writer.AddDeviceInputs(inputs);

    const TTemporaryFile temporary(folder / (SiteStructureName + ".tmp"));
    writer.SaveToFile(temporary.Path().string());
    // Another export of the site may have been first: its file stays.
    temporary.MoveToNew(target);
}

std::string TDownloadExportFiles::ExportEvent(int r3300Id, int stringNumber, const TDeviceInputDataDetails &samples,
                                              const TDeviceInputDataHeaders &headers, const TDeviceInputs &inputs,
                                              int downloadType)
{
    const TDeviceTypes deviceTypes(inputs);
    const TDeviceInputDataHeader *stringHeader = nullptr;
    // The loop does not stop at a match, so a later string-voltage header replaces an earlier one.
    for (const TDeviceInputDataHeader *header : headers.Records())
        if (deviceTypes.IsStringVoltage(header->GetDeviceInputID()))
            stringHeader = header;
    const TDateTime time = stringHeader ? stringHeader->GetStartDate() : Now();
    std::int64_t duration = 0;
    // The cast gives null both when there is no header and when the header is of another class,
    // such as a charge. The duration then stays 0 and the name gets no seconds tag. A span of 90
    // minutes gives "[5400s]", one below a second gives none.
    if (const auto *summary = dynamic_cast<const TDischargeSummaryHeader *>(stringHeader))
        duration = WholeSeconds(summary->GetStartTime(), summary->GetEndTime());

    const TStoredSite site(FEngine, r3300Id);
    const std::string kindTag = downloadType == 0 ? "[Charge]" : downloadType == 1 ? "[Discharge]" : "[Unknown]";
    const std::string lastTag = duration > 0 ? "[" + std::to_string(duration) + "s]" : "";
    const TCvR3300 &controller = site.Controller();
    const std::string baseName = ExportBaseName(GetExportDirectory(controller), controller.GetSiteName(), kindTag,
                                                stringNumber, time, lastTag);

    // The two formats are independent, and each file is put in place on its own: if the CSV fails,
    // a finished XML file stays. With both options off the base name is still returned.
    if (FOptions.ExportXMLData) {
        TExportXMLWriter writer;
        site.AddTo(writer, inputs);
        writer.AddDataHeaders(headers);
        writer.AddDataDetails(samples);
        WriteReplacing(baseName + ".xml", [&](const std::string &path) { writer.SaveToFile(path); });
    }
    if (FOptions.ExportCSVData) {
        const TExporterCSVFileFormat writer(inputs);
        WriteReplacing(baseName + ".csv", [&](const std::string &path) {
            if (downloadType == 0)
                writer.SaveCharges(headers, samples, path);
            else
                writer.SaveDischarges(headers, samples, path);
        });
    }
    return baseName;
}

std::string TDownloadExportFiles::ExportSummaries(int r3300Id, int stringNumber,
                                                  const TDeviceInputSummarys &summaries, const TDeviceInputs &inputs,
                                                  int downloadType)
{
    const TDeviceTypes deviceTypes(inputs);
    // Starting from now caps the date: a summary time in the future cannot become the export's
    // date.
    TDateTime time = Now();
    std::set<double> days;
    for (const TDeviceInputSummary *summary : summaries.Records())
        if (deviceTypes.IsStringVoltage(summary->GetDeviceInputID())) {
            time = std::min(time, summary->GetInputTime());
            // The set compares exact time values, so several strings' summaries of one moment
            // count once: 45000.0, 45000.0 and 45001.0 give "[2 Days]".
            days.insert(summary->GetInputTime().Value);
        }

    const TStoredSite site(FEngine, r3300Id);
    const std::string kindTag = downloadType == 2 ? "[Summary]" : downloadType == 3 ? "[Impedance]" : "[Unknown]";
    // Unlike the seconds tag of an event, this one is written for zero too, as "[0 Days]".
    const std::string lastTag = "[" + std::to_string(days.size()) + " Days]";
    const TCvR3300 &controller = site.Controller();
    const std::string baseName = ExportBaseName(GetExportDirectory(controller), controller.GetSiteName(), kindTag,
                                                stringNumber, time, lastTag);

    if (FOptions.ExportXMLData) {
        TExportXMLWriter writer;
        site.AddTo(writer, inputs);
        writer.AddDataSummaries(summaries);
        WriteReplacing(baseName + ".xml", [&](const std::string &path) { writer.SaveToFile(path); });
    }
    if (FOptions.ExportCSVData) {
        const TExporterCSVFileFormat writer(inputs);
        WriteReplacing(baseName + ".csv",
                       [&](const std::string &path) { writer.SaveSummaries(summaries, path); });
    }
    return baseName;
}

fs::path TDownloadExportFiles::WriteLogFile(int r3300Id, int stringNumber, int downloadType)
{
    const fs::path folder = FOptions.LogFolder / "Downloads";
    CreateFolder(folder);
    // Built once before the search, so LogTime does not depend on how many numbers are tried. The
    // site name is the one free text among the values and therefore goes through OneLine.
    const std::string content = "[Download]\r\n"
                                "R3300ID=" + IntToStr(r3300Id) + "\r\n" +
                                "Sitename=" + OneLine(FServices.Controllers().GetSiteName(r3300Id)) + "\r\n" +
                                "Type=" + MeasurementTypeToStr(downloadType) + "\r\n" +
                                "String=" + IntToStr(stringNumber) + "\r\n" +
                                "LogTime=" + KroFloatToStr(Now().Value) + "\r\n";
    // The download schedule removes old logs, so the numbers in use stay
    // few; however many there are, an existing log is never overwritten.
    for (std::int64_t number = FirstDownloadLogNumber;; ++number) {
        // With Download2.log and Download3.log present, 4 is the first number tried for creation.
        // If another writer takes 4 in the meantime, CreateFileAtomic answers false and the loop
        // moves on to 5.
        const fs::path file = folder / ("Download" + std::to_string(number) + ".log");
        std::error_code error;
        if (fs::exists(fs::symlink_status(file, error)))
            continue;
        // Another writer may take the number between the test and the creation.
        try {
            if (platform::CreateFileAtomic(file.string(), content))
                return file;
        } catch (const platform::EPlatformError &e) {
            // Translated so that callers see the same exception class as for the other file errors
            // here.
            throw EInOutError(e.what());
        }
    }
}

void TDownloadExportFiles::LogDownload(int r3300Id, TDateTime time, int monoblockStringId,
                                       const std::string &exportBaseName, bool success, const std::string &errorText,
                                       int downloadType)
{
    // AppendLocked creates a missing file but not a missing folder.
    CreateFolder(FOptions.LogFolder);
    // The line is complete before the file is opened, so the lock is held for the write alone.
    // Free texts pass through CsvCell; filename() drops the folder and leaves the dots of the time
    // in the name untouched.
    const std::string line = FormatDateTime(LineDateTimeFormat, time) + "," + IntToStr(r3300Id) + "," +
                             CsvCell(FServices.Controllers().GetSiteName(r3300Id)) + "," +
                             MeasurementTypeToStr(downloadType) + "," + IntToStr(monoblockStringId) + "," +
                             CsvCell(fs::path(exportBaseName).filename().string()) + "," +
                             (success ? "Success" : "Fail") + "," + CsvCell(errorText) + "\r\n";
    AppendLocked(FOptions.LogFolder / "Downloads.csv", line);
}

// ---- TDownloadTiming ----

TDownloadTiming::TDownloadTiming(const TServerServices &services, fs::path logFolder)
    : FServices(services), FLogFolder(std::move(logFolder))
{
}

void TDownloadTiming::Add(const TDeviceInput &input, int position, int count, TDateTime start, TDateTime end)
{
    // Overwritten by each call, and read again by Save for the file name.
    FSiteName = FServices.Controllers().GetSiteName(input.GetR3300ID());
    // Position 0 of 12 is written as "1/12". The last column is the span in milliseconds with its
    // sign, so a clock set back during the read shows as a negative number.
    FLines.push_back(input.ClassName() + "," + IntToStr(input.GetDeviceInputID()) + "," + CsvCell(FSiteName) + "," +
                     IntToStr(position + 1) + "/" + IntToStr(count) + "," + IntToStr(input.GetMBStringNum()) + "," +
                     IntToStr(input.GetMBNum()) + "," + FormatDateTime(LineDateTimeFormat, start) + "," +
                     FormatDateTime(LineDateTimeFormat, end) + "," +
                     std::to_string(std::llround((end - start) * MSecsPerDay)));
}

fs::path TDownloadTiming::Save() const
{
    // Without any input added there is no name to convert, and the part between the two dashes
    // stays empty.
    const std::string site = FSiteName.empty() ? std::string() : SiteNameToPathComponent(FSiteName);
    const fs::path file = FLogFolder / ("Velto Server - Download Timing - " + site + " - " +
                                        FormatDateTime(FileNameDateTimeFormat, Now()) + ".csv");
    std::string content;
    for (const std::string &line : FLines)
        content += line + "\r\n";
    // Folder creation belongs inside the try: a log folder that cannot be made then ends like a
    // failed write, in a log entry and an empty path.
    try {
        CreateFolder(FLogFolder);
        platform::WriteFileAtomic(file.string(), content);
    } catch (const std::exception &) {
        Log("Failed to save memory download time to file:" + file.string(), ltException);
        return {};
    }
    return file;
}

} // namespace server
