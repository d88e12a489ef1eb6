// Engine operations on the rows through which the server hands work to the
// report server, the importer and the exporter, and the report kinds
// installed, and the files clients download from the export folder or
// upload for import and reports.

#include "server/engine/uVeltoServerEngine.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroUtils.h"
#include "model/jobs/uExportJob.h"
#include "model/jobs/uExportRequest.h"
#include "model/jobs/uImportHistory.h"
#include "model/jobs/uImportJob.h"
#include "model/jobs/uReportItem.h"
#include "platform/uFileHandle.h"
#include "model/rules/uItemUtils.h"
#include "server/engine/uVeltoServerOODB.h"
#include "server/settings/uServerParameters.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Subtracted from Now() in GetReportItemsForUser, so the store is given a cutoff two days back.
// JobDays does the same for export and import jobs, with a reach of a year.
constexpr double ReportItemDays = 2;
constexpr double JobDays = 365;
// Bound of the loop in GetReportTypes: kinds run from 0 to 10 and their ini keys from Type1 to
// Type11. A further kind is not looked for until this number grows.
constexpr int ReportKinds = 11;
constexpr const char *ReportsIni = "reports.ini";

// The name of a program as reports.ini may give it, without its folder in
// either system's form.
std::string_view ProgramName(std::string_view path)
{
    // Cuts at slash, backslash and colon, so "C:\Reports\a.exe", "/opt/a.exe" and "C:a.exe" all
    // give "a.exe". A path that ends in a separator gives an empty name. The result is a view into
    // the argument, so the caller's string must outlive it.
    const std::size_t cut = path.find_last_of("/\\:");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// Numbers in decimal, comma-separated without blanks.
std::string NumberList(const TIntegerList &numbers)
{
    // An empty list gives empty text, so an export control line then ends right after its equals
    // sign, as in "Types=".
    std::string text;
    for (int i = 0; i < numbers.Count(); ++i)
        text += (i == 0 ? "" : ",") + std::to_string(numbers.Get(i));
    return text;
}

} // namespace

// ---- report items and kinds ----

void TVeltoServerEngine::GetReportItemsInStates(TReportItems &items, const std::vector<int> &states)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->GetSomeReportItems(items, states);
}

void TVeltoServerEngine::SaveReportItem(TReportItem &item)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->SaveReportItem(item);
}

// A missing row is reported as nullptr and not as an exception. The check and the read share one
// transaction, so both work on the same state of the store.
std::unique_ptr<TReportItem> TVeltoServerEngine::GetReportItem(int reportItemId)
{
    TOODBTransaction transaction(*FOODB);
    if (!FOODB->KeyExists(&TReportItem::StaticClass(), reportItemId))
        return nullptr;
    return FOODB->GetReportItem(reportItemId);
}

void TVeltoServerEngine::GetReportItemsForUser(TReportItems &items, const std::string &userName)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->GetReportItemsForUser(items, userName, Now() - ReportItemDays);
}

// Adds to the caller's list without clearing it. Failures go to the log and do not reach the
// caller, who then sees a shorter or unchanged list.
void TVeltoServerEngine::GetReportTypes(TIntegerList &kinds)
{
    // Every program and reports.ini lie in the base folder unless the report
    // server has a folder of its own.
    const std::string &folder = ServerParameters().Directories.ReportServer;
    const fs::path path = fs::path(folder.empty() ? ServerParameters().ProgramFolder : folder) / ReportsIni;
    try {
        // The exception lands in the outer catch below, so a missing file is logged like one that
        // cannot be read and the list stays as it was.
        if (!fs::is_regular_file(path))
            throw EVeltoServerEngine("File missing");
        const TIniFile settings(path.string());
        for (int kind = 0; kind < ReportKinds; ++kind) {
            // Keys count from one and kinds from zero: kind 3 is read from Type4. A key that is
            // absent or empty means the kind is not installed and is passed over without a log
            // entry.
            const std::string key = "Type" + std::to_string(kind + 1);
            const std::string program = settings.ReadString("Report Types", key, "");
            if (program.empty())
                continue;
            // Each entry has its own try, so a program name that makes the lookup throw costs that
            // one kind and the loop goes on with the next.
            try {
                TReportDetail detail;
                // The program must belong to the kind its key stands for. A program of kind 5
                // entered under Type4 is logged as a mismatch and not added, neither as 3 nor as
                // 5.
                if (ReportExeNametoDetails(ProgramName(program), detail) && detail.Kind == kind)
                    kinds.Add(kind);
                else
                    KroLog("Mismatch between type number and EXE name for report type " + std::to_string(kind + 1) +
                               " in " + ReportsIni + ".",
                           kltError);
            } catch (const std::exception &) {
                KroLog("Report Type " + std::to_string(kind + 1) + " in " + ReportsIni + " not supported.", kltError);
            }
        }
    } catch (const std::exception &e) {
        KroLog("GetReportTypes Exception:" + std::string(e.what()) + " for file:" + ReportsIni, kltException);
    }
}

// ---- export requests, jobs and export controls ----

void TVeltoServerEngine::SaveExportRequest(TExportRequest &request)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->SaveExportRequest(request);
}

// One transaction spans the whole list, so the requests are saved together rather than one
// transaction apiece.
void TVeltoServerEngine::SaveExportRequests(TExportRequests &list)
{
    TOODBTransaction transaction(*FOODB);
    for (TExportRequest *request : list.Records())
        FOODB->SaveExportRequest(*request);
}

void TVeltoServerEngine::GetExportRequestIds(TIntegerList &keys)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->GetExportRequestIds(keys);
}

void TVeltoServerEngine::GetExportRequestsById(const TIntegerList &keys, TExportRequests &list, bool withChildren)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->GetExportRequestsById(keys, list, withChildren);
}

void TVeltoServerEngine::GetExportJobs(TExportJobs &list)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->GetAllExportJobs(list);
}

std::unique_ptr<TExportJob> TVeltoServerEngine::GetExportJob(int exportJobId)
{
    TOODBTransaction transaction(*FOODB);
    if (!FOODB->KeyExists(&TExportJob::StaticClass(), exportJobId))
        return nullptr;
    return FOODB->GetExportJob(exportJobId);
}

void TVeltoServerEngine::GetExportJobsForUser(TExportJobs &list, const std::string &userName)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->GetExportJobsForUser(list, userName, Now() - JobDays);
}

// Returns false for a state other than the two download states and for a job that is gone; true
// means the row was saved.
bool TVeltoServerEngine::SaveExportJobDownloadState(int exportJobId, int state)
{
    // Tested before a transaction is opened, so this route cannot move a job into one of its other
    // states.
    if (state != ejsDownloading && state != ejsDownloaded)
        return false;
    TOODBTransaction transaction(*FOODB);
    if (!FOODB->KeyExists(&TExportJob::StaticClass(), exportJobId))
        return false;
    // The whole job is read, changed and written back, not just its state, so the read and the
    // save have to stay in the same transaction.
    std::unique_ptr<TExportJob> job = FOODB->GetExportJob(exportJobId);
    job->SetState(state);
    FOODB->SaveExportJob(*job);
    return true;
}

// Export controls travel as new export job rows: the state tells which control it is (0 request, 1
// cancel, 2 delete) and the parameters hold its ini text. The exporter's side must agree on both.
void TVeltoServerEngine::PushExportControl(int state, const std::vector<std::string> &lines)
{
    // Every line, the last included, ends in CR LF, so the parameters read as an ini section: the
    // bracketed header first, then one key per line.
    std::string parameters;
    for (const std::string &line : lines)
        parameters += line + "\r\n";
    TOODBTransaction transaction(*FOODB);
    std::unique_ptr<TExportJob> job = TExportJob::Create();
    job->EndUpdate();
    job->SetState(state);
    job->SetParameters(parameters);
    FOODB->SaveExportJob(*job);
}

void TVeltoServerEngine::PushExportControlRequest(int r3300Id, const TIntegerList &stringNumbers,
                                                  const TIntegerList &types, TDateTime start, TDateTime end,
                                                  const std::vector<std::string> &formats)
{
    // Start and end are written as the plain numbers inside TDateTime, not as formatted dates, so
    // no date format has to be agreed with the reader. The number lists are comma-separated, for
    // example "StringNumbers=1,2,3".
    PushExportControl(0, {"[ExportRequest]", "MonitorId=" + std::to_string(r3300Id),
                          "StringNumbers=" + NumberList(stringNumbers), "Types=" + NumberList(types),
                          "Start=" + KroFloatToStr(start.Value), "End=" + KroFloatToStr(end.Value),
                          "Formats=" + WriteCommaText(formats)});
}

// The job to cancel is named in the text as RequestId, while the row saved is a new one.
// PushExportControlDelete writes the same text, and the state alone tells the two apart.
void TVeltoServerEngine::PushExportControlCancel(int exportJobId)
{
    PushExportControl(1, {"[ExportRequest]", "RequestId=" + std::to_string(exportJobId)});
}

void TVeltoServerEngine::PushExportControlDelete(int exportJobId)
{
    PushExportControl(2, {"[ExportRequest]", "RequestId=" + std::to_string(exportJobId)});
}

// ---- import jobs and histories ----

void TVeltoServerEngine::GetImportJobs(TImportJobs &list)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->GetAllImportJobs(list);
}

void TVeltoServerEngine::GetImportJobsForUser(TImportJobs &list, const std::string &userName)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->GetImportJobsForUser(list, userName, Now() - JobDays);
}

void TVeltoServerEngine::SaveImportJob(TImportJob &job)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->SaveImportJob(job);
}

std::unique_ptr<TImportJob> TVeltoServerEngine::GetImportJob(int importJobId)
{
    TOODBTransaction transaction(*FOODB);
    if (!FOODB->KeyExists(&TImportJob::StaticClass(), importJobId))
        return nullptr;
    return FOODB->GetImportJob(importJobId);
}

void TVeltoServerEngine::DeleteImportJob(int importJobId)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->DeleteImportJob(importJobId);
}

void TVeltoServerEngine::GetImportHistoryIds(TIntegerList &keys)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->GetImportHistoryIds(keys);
}

// Histories are appended to the list in the order of the keys, one lookup per key, so a key given
// twice is looked up twice.
void TVeltoServerEngine::GetImportHistoriesByID(const TIntegerList &keys, TImportHistories &list)
{
    TOODBTransaction transaction(*FOODB);
    for (int i = 0; i < keys.Count(); ++i)
        FOODB->GetImportHistory(keys.Get(i), list);
}

void TVeltoServerEngine::DeleteImportHistories(const TIntegerList &keys)
{
    TOODBTransaction transaction(*FOODB);
    for (int i = 0; i < keys.Count(); ++i)
        FOODB->DeleteImportHistory(keys.Get(i));
}

// ---- file transfer ----

// Whether the path, links resolved, names something inside the folder.
namespace {

// The path must already be canonical, since links are resolved here for the folder alone.
// DownloadFileByName resolves the file before it calls.
bool LiesInside(const fs::path &path, const fs::path &folder)
{
    std::error_code error;
    const fs::path base = fs::canonical(folder, error);
    if (error)
        return false;
    // Compares whole path components and not text: with the base /srv/export, the path
    // /srv/exports/a gives "../exports/a" and is refused, although the strings begin alike. The
    // folder itself gives "." and is refused too.
    const fs::path relative = path.lexically_relative(base);
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

} // namespace

// Hands out one block per call. The caller passes the returned position back in until isLast is
// true; nothing is kept between calls, and the size is measured anew each time.
void TVeltoServerEngine::DownloadFileByName(const std::string &path, std::int64_t &fileSize, std::string &data,
                                            bool &isLast, std::int64_t &position)
{
    // A client names the file by its full path: only completed exports are
    // handed out, never what else the server can read.
    std::error_code error;
    const fs::path file = fs::canonical(path, error);
    if (error || !fs::is_regular_file(file, error) || !LiesInside(file, ServerParameters().Directories.Export))
        throw EVeltoServerEngine("File " + path + " is not a completed export");
    if (position < 0)
        throw EVeltoServerEngine("File " + path + ": negative position");
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        throw EVeltoServerEngine("File " + path + " cannot be opened");
    stream.seekg(0, std::ios::end);
    fileSize = stream.tellg();
    const std::int64_t left = std::max<std::int64_t>(fileSize - position, 0);
    // A block that exactly fills TransferBlockSize is not the last one. A file of two full blocks
    // takes three calls, the third returning no data and isLast true, so callers must accept an
    // empty last part.
    isLast = left < TransferBlockSize;
    data.assign(static_cast<std::size_t>(std::min(left, TransferBlockSize)), '\0');
    // A position past the end is held to the file size for the seek. With left at 0 the data is
    // then empty and isLast is true.
    stream.seekg(std::min(position, fileSize));
    stream.read(data.data(), static_cast<std::streamsize>(data.size()));
    // The file may have shrunk since its size was taken, so the block is cut to the bytes really
    // read and the zero filling is not passed on as content.
    data.resize(static_cast<std::size_t>(std::max<std::streamsize>(stream.gcount(), 0)));
    // The position never moves backwards: 500 in a file of 300 bytes stays 500, while a block of
    // 100 read at 200 gives 300.
    position = std::max(position, std::min(position + static_cast<std::int64_t>(data.size()), fileSize));
}

std::string TVeltoServerEngine::GenerateUploadFilename(const std::string &fileName, int kind)
{
    // Only imports and report data are uploaded; the error folder's files
    // become stored events, so nothing is written there for a client.
    std::string folder;
    if (kind == 0)
        folder = ServerParameters().Directories.Import;
    else if (kind == 1)
        folder = ServerParameters().Directories.ReportServerData;
    else
        throw EVeltoServerEngine("Upload kind " + std::to_string(kind) + " is not supported");
    // Folders the client sends are dropped in both systems' forms, so "..\other\a.csv" becomes
    // "a.csv" in the folder chosen by kind.
    const std::size_t cut = fileName.find_last_of("/\\:");
    const std::string name = cut == std::string::npos ? fileName : fileName.substr(cut + 1);
    // A zero byte would end the name early once it is passed on as a C string, and the file opened
    // would not be the one named here.
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos)
        throw EVeltoServerEngine("Upload file name '" + fileName + "' names no file");
    return (fs::path(folder) / name).string();
}

// Problems come back in two ways: a bad kind, a bad name or a file that cannot be opened throws,
// while a failed write sets failed and errorText and still sends the progress message.
void TVeltoServerEngine::UploadFileByName(const std::string &fileName, const std::string &data, int kind,
                                          bool append, bool &failed, std::string &errorText)
{
    failed = false;
    errorText.clear();
    const std::string path = GenerateUploadFilename(fileName, kind);
    // A part that fails (a full disk) leaves the file as it was before it,
    // so the client's retry of the part neither doubles nor loses bytes.
    if (append && fs::exists(path)) {
        const platform::TFileHandle file(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
        struct stat before {};
        if (!file.IsOpen() || ::fstat(file.Get(), &before) != 0)
            throw EVeltoServerEngine("File " + path + " cannot be opened for writing");
        // The size taken before the write is both the place to write at and the length to go back
        // to. If a part of 400 bytes fails after 150 in a file of 1000, the file is cut to 1000
        // and the retry starts there.
        if (!platform::WriteAt(file.Get(), data, before.st_size)) {
            failed = true;
            errorText = "Writing " + path + " failed: " + std::strerror(errno);
            if (::ftruncate(file.Get(), before.st_size) != 0)
                errorText += "; the part written could not be taken back: " + std::string(std::strerror(errno));
        }
    } else {
        // Written beside the file and put in place whole: a failed first
        // part leaves the file that was there, or none.
        std::string temp = path + ".XXXXXX";
        // mkstemp replaces the X letters in temp itself, so temp holds the real name afterwards.
        // The file lies in the target's folder because rename cannot move it to another file
        // system.
        const platform::TFileHandle file(::mkstemp(temp.data()));
        if (!file.IsOpen())
            throw EVeltoServerEngine("File " + path + " cannot be created");
        // The rename is reached only after a complete write, and it replaces an existing file in
        // one step. An append whose file does not exist takes this path too.
        if (!platform::WriteAt(file.Get(), data, 0) || ::rename(temp.c_str(), path.c_str()) != 0) {
            failed = true;
            // The message is built before the temporary file is removed, since unlink may
            // overwrite errno.
            errorText = "Writing " + path + " failed: " + std::strerror(errno);
            ::unlink(temp.c_str());
        }
    }
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    // Reports the size on disk after the attempt, under the name the client sent and not the
    // server path: "a.csv|1000". If no file is there, as after a failed first part, the size is 0.
    SendAfterCommit("MLEVENT_FILEUPLOADPROGRESS", fileName + "|" + std::to_string(error ? 0 : size));
}
