/*
 * Keeps the user's list of export jobs and downloads their files, one job at a time and piece by
 * piece. DownloadExportFile, called directly or by the timer, has StartDownload check the job and
 * StartFile open a part file. From there the queue drives the run: OnData writes a piece and
 * pushes the next, and FileComplete goes on to the next file or ends the job. FProcessingDownload
 * stays raised for the whole run; success and failure both lower it and restart the timer.
 */
#include "client/foundation/uClientExportManager.h"

#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroSystem.h"
#include "KroShare/uRaisedFlag.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uDownloadExportFileJob.h"
#include "client/foundation/uServerFileNames.h"
#include "protocol/uCvServerModule.h"

#include <system_error>
#include <utility>

using namespace kroshare;
using namespace protocol;

namespace fs = std::filesystem;

namespace {

// A job that cannot be downloaded as the server describes it: trying again
// before its record changes would fail the same way.
KRO_DECLARE_EXCEPTION(EExportNotDownloadable, Exception);

// The folder part of a server path, with its separator.
std::string FolderPart(const std::string &path)
{
    // Either separator counts: "exports/7/a.csv" gives "exports/7/", and a bare file name gives an
    // empty text.
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

} // namespace

TClientExportManager &TClientExportManager::Singleton()
{
    if (!FSingleton)
        FSingleton.reset(new TClientExportManager);
    return *FSingleton;
}

void TClientExportManager::CloseSingleton()
{
    FSingleton.reset();
}

TClientExportManager::TClientExportManager()
    : FExportFilesDirectory((fs::path(GetFolder(TFolderType::PrivateUserDocuments)) / "Corvane" / "Exports").string())
{
    // Newest first. The timer takes the first waiting job in this order, so the latest request is
    // fetched first.
    FExportJobs.SetSortFields("RequestTime");
    FExportJobs.SetSortAscending(false);
    FQueue.RegisterClient(this, [this](TJob &job) {
        if (auto *piece = dynamic_cast<TDownloadExportFileJob *>(&job))
            OnData(*piece);
    });
    // The queue drops a failed piece job and what waits behind it.
    FQueue.SetOnException([this](TJob &, const std::exception &e) { DownloadFailed(e.what(), true); });
    FTimer.SetInterval(TimerInterval);
    FTimer.SetOnTimer([this](TVCTimer &) { TimerCallback(); });
    FTimer.SetEnabled(true);
    FLocalMessage.SetOnMessage([this](TCVLocalMessage &, const std::string &, const std::string &) {
        UpdateExportJobs();
        TCVLocalMessage::SendMessage(ExportManagerUpdateMessage, "");
    });
    FLocalMessage.Messages().Add(ExportJobsChangedMessage);
}

TClientExportManager::~TClientExportManager()
{
    // A part file still open here is an unfinished download. The remove that reports through an
    // error code is used because an exception must not leave a destructor.
    if (FPartFile.is_open()) {
        FPartFile.close();
        std::error_code ignored;
        fs::remove(LocalFile(true), ignored);
    }
}

void TClientExportManager::SetUsername(const std::string &name)
{
    FUsername = name;
    UpdateExportJobs();
}

void TClientExportManager::UpdateExportJobs()
{
    // A call that comes in while another is running returns at once; it would otherwise clear the
    // list the outer call is still filling.
    if (FUpdating)
        return;
    const TRaisedFlag updating(FUpdating);
    FExportJobs.Clear();
    // Skipped jobs get a new chance with each reading of the list, as their records may have
    // changed. FInterruptedJobs is kept, because it is what lets a job in the downloading state be
    // taken up again.
    FSkippedJobs.clear();
    ServerCalls().GetExportJobs(FUsername, FExportJobs);
    FExportJobs.Sort();
    const int count = UnDownloadedExports();
    if (count == 0)
        TCVLocalMessage::SendMessage(NoExportAvailableMessage, "");
    else
        TCVLocalMessage::SendMessage(ExportManagerCountMessage, std::to_string(count));
}

int TClientExportManager::UnDownloadedExports() const
{
    int count = 0;
    for (const TExportJob *job : FExportJobs.Records())
        if (job->GetState() == ejsGenerated)
            ++count;
    return count;
}

bool TClientExportManager::DownloadExportFile(int jobId)
{
    // A negative id asks for the export folder instead of a download. The answer tells whether a
    // download is under way: false here, true for one just started and also for one that was
    // already running.
    if (jobId < 0) {
        fs::create_directories(FExportFilesDirectory);
        if (const auto dialogs = ClientDialogs())
            dialogs->OpenWithDesktop(FExportFilesDirectory);
        return false;
    }
    if (FProcessingDownload) {
        if (const auto dialogs = ClientDialogs())
            dialogs->ShowMessage("You can only download one export at a time.\n"
                                 "Please wait for the current download to complete.");
        return true;
    }
    FProcessingDownload = true;
    // Set before StartDownload, since DownloadFailed files the job under this id.
    FDownloadExportJobID = jobId;
    FTimer.SetEnabled(false);
    FTotalDownloadFinished = false;
    try {
        StartDownload(jobId);
    } catch (const EExportNotDownloadable &e) {
        // Not to be retried: the job is skipped until the list is read again. Other errors below
        // leave it open to the timer. Both are raised again for the caller.
        DownloadFailed(e.what(), false);
        throw;
    } catch (const std::exception &e) {
        DownloadFailed(e.what(), true);
        throw;
    }
    return true;
}

void TClientExportManager::StartDownload(int jobId)
{
    TExportJobs copies;
    TExportJob *job = ServerCalls().GetExportJob(jobId, copies);
    // A job the server does not return counts as new and is refused below, so job is not null
    // after that check.
    const int state = job ? job->GetState() : ejsNew;
    // The downloading state alone is not enough, as it may come from a download running elsewhere.
    // It is accepted only after this manager has recorded the interruption itself.
    const bool resumed = state == ejsDownloading && FInterruptedJobs.contains(jobId);
    if (state != ejsGenerated && state != ejsDownloaded && !resumed)
        throw EExportNotDownloadable("Export file cannot be downloaded because it has not been generated");
    FDownloadServerDirectory = FolderPart(job->GetFilename());
    FDownloadFileCount = job->GetFilesCount();
    const std::vector<std::string> names = ReadCommaText(job->GetFileNameList());
    if (static_cast<int>(names.size()) != FDownloadFileCount)
        throw EExportNotDownloadable(
            "ERROR: Number of files to download does not match the number of files generated.");
    if (names.empty())
        throw EExportNotDownloadable("ERROR: The export holds no files to download.");
    // Every name is checked before anything is written.
    FDownloadFileList.clear();
    for (const std::string &name : names) {
        try {
            // A name refused here becomes EExportNotDownloadable, so the job is skipped and not
            // tried again at every tick.
            FDownloadFileList.push_back(LocalNameOfServerFile(name, TServerFileName::PlainName));
        } catch (const Exception &e) {
            throw EExportNotDownloadable(e.what());
        }
    }
    fs::create_directories(FExportFilesDirectory);
    SaveJobState(*job, ejsDownloading);
    FDownloadFileIndex = 0;
    FTotalDownloadProgress = 0;
    FTotalDownloadProgressTemp = 0;
    StartFile();
}

void TClientExportManager::StartFile()
{
    FDownloadFileName = FDownloadServerDirectory + FDownloadFileList[FDownloadFileIndex];
    FDownloadFileSize = 0;
    FDownloadFileProgress = 0;
    FDownloadFileFinished = false;
    // Truncating drops what an earlier attempt left; a resumed job starts again with its first
    // file at progress 0.
    FPartFile.open(LocalFile(true), std::ios::binary | std::ios::trunc);
    if (!FPartFile)
        throw EInOutError("The export file " + LocalFile(true).string() + " cannot be written");
    PutJobsOnQueue();
}

void TClientExportManager::PutJobsOnQueue()
{
    auto job = std::make_unique<TDownloadExportFileJob>(this, FDownloadFileName, FDownloadFileSize,
                                                        FDownloadFileProgress);
    // Released only after Push has returned: if Push raises, the unique_ptr still frees the job.
    FQueue.Push(job.get());
    job.release();
}

void TClientExportManager::OnData(TDownloadExportFileJob &job)
{
    // A piece of a download given up already.
    if (!FProcessingDownload || !FPartFile.is_open())
        return;
    try {
        // The piece job brings back the size and the progress, from which PutJobsOnQueue builds
        // the next one. That is why only one piece is queued at a time.
        FDownloadFileName = job.FileName();
        FDownloadFileSize = job.FileSize();
        FDownloadFileProgress = job.Progress();
        FPartFile.write(job.Data().data(), static_cast<std::streamsize>(job.Data().size()));
        if (!FPartFile)
            throw EInOutError("The export file " + LocalFile(true).string() + " cannot be written");
        // With a first file of 1000 finished and the second at 250, the total is 1250.
        FTotalDownloadProgress = FDownloadFileProgress + FTotalDownloadProgressTemp;
        if (job.Finished())
            FileComplete();
        else
            PutJobsOnQueue();
    } catch (const std::exception &e) {
        DownloadFailed(e.what(), true);
    }
    TCVLocalMessage::SendMessage(ExportDownloadProgressMessage, "");
}

void TClientExportManager::FileComplete()
{
    FTotalDownloadProgressTemp = FTotalDownloadProgress;
    FDownloadFileFinished = true;
    // Closing writes out what is still buffered, and a failure shows only in the stream's state
    // afterwards. The check therefore stands between the close and the rename, so that a file
    // without ".part" is a complete one.
    FPartFile.close();
    if (!FPartFile)
        throw EInOutError("The export file " + LocalFile(true).string() + " cannot be written");
    fs::rename(LocalFile(true), LocalFile(false));
    if (++FDownloadFileIndex < static_cast<int>(FDownloadFileList.size())) {
        StartFile();
        return;
    }
    FTotalDownloadFinished = true;
    TExportJobs copies;
    // The job is fetched anew to be marked as downloaded. If the server no longer returns it, the
    // download still ends normally here.
    if (TExportJob *job = ServerCalls().GetExportJob(FDownloadExportJobID, copies))
        SaveJobState(*job, ejsDownloaded);
    FInterruptedJobs.erase(FDownloadExportJobID);
    FProcessingDownload = false;
    FTimer.SetEnabled(true);
}

void TClientExportManager::DownloadFailed(const std::string &message, bool retry)
{
    // The list index that LocalFile uses is valid whenever the part file is open, because
    // StartFile has used it to open the file.
    if (FPartFile.is_open()) {
        FPartFile.close();
        std::error_code ignored;
        fs::remove(LocalFile(true), ignored);
    }
    (retry ? FInterruptedJobs : FSkippedJobs).insert(FDownloadExportJobID);
    FProcessingDownload = false;
    FTimer.SetEnabled(true);
    KroLog("The download of export job " + std::to_string(FDownloadExportJobID) + " failed: " + message, kltError);
}

void TClientExportManager::SaveJobState(TExportJob &job, int state)
{
    {
        // The inner block ends the TItemUpdate before the job is saved.
        TItemUpdate bracket(job);
        job.SetState(state);
    }
    ServerCalls().SaveExportJob(job);
    // The list follows, so that the timer does not fetch the job again.
    for (TExportJob *cached : FExportJobs.Records())
        if (cached->GetExportJobID() == job.GetExportJobID()) {
            TItemUpdate bracket(*cached);
            cached->SetState(state);
        }
}

fs::path TClientExportManager::LocalFile(bool part) const
{
    return fs::path(FExportFilesDirectory) / (FDownloadFileList[FDownloadFileIndex] + (part ? ".part" : ""));
}

bool TClientExportManager::Waiting(const TExportJob &job) const
{
    const int id = job.GetExportJobID();
    // Checked first, because a job can be in both sets: interrupted once and found not
    // downloadable at the next try.
    if (FSkippedJobs.contains(id))
        return false;
    return job.GetState() == ejsGenerated || (job.GetState() == ejsDownloading && FInterruptedJobs.contains(id));
}

void TClientExportManager::TimerCallback()
{
    // The timer is off during a download; this also stops a tick that arrives all the same.
    if (FProcessingDownload)
        return;
    int next = -1;
    for (const TExportJob *job : FExportJobs.Records())
        if (Waiting(*job)) {
            next = job->GetExportJobID();
            break;
        }
    // Without this return the -1 would reach DownloadExportFile, which takes a negative id as the
    // request to open the folder.
    if (next < 0)
        return;
    try {
        DownloadExportFile(next);
    } catch (const std::exception &) {
        // Logged by the failure path; the operator is not told at every tick.
    }
}
