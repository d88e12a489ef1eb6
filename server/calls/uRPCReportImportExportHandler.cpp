#include "server/calls/uRPCReportImportExportHandler.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroStrings.h"
#include "model/jobs/uExportJob.h"
#include "model/jobs/uExportRequest.h"
#include "model/jobs/uImportHistory.h"
#include "model/jobs/uImportJob.h"
#include "model/jobs/uReportItem.h"
#include "model/sites/uConfigurationDifference.h"
#include "model/sites/uCvR3300.h"
#include "server/calls/uCvHandlerRecords.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerServices.h"
#include "server/watchers/uServerExportManager.h"
#include "server/watchers/uServerImportManager.h"
#include "server/watchers/uServerReportManager.h"

#include <cstdint>
#include <string_view>

namespace server {

namespace {

using THandler = TRPCReportImportExportHandler;

// ---- readers and replies most operations share ----

int ReadInteger(THandler &h)
{
    return h.NewReader()->GetInteger();
}

std::string ReadText(THandler &h)
{
    return h.NewReader()->GetParam();
}

TIntegerList ReadKeys(THandler &h)
{
    TIntegerList keys;
    h.NewReader()->GetIntegers(keys);
    return keys;
}

template <class T>
std::unique_ptr<T> ReadRecord(THandler &h)
{
    return RecordAs<T>(h.NewReader()->GetItem());
}

void ReplyBoolean(THandler &h, bool value)
{
    const auto writer = h.NewWriter(true);
    writer->AddBoolean(value);
    writer->Commit();
}

void ReplyInteger(THandler &h, int value)
{
    const auto writer = h.NewWriter(true);
    writer->AddInteger(value);
    writer->Commit();
}

void ReplyItems(THandler &h, const TItems &items)
{
    const auto writer = h.NewWriter(true);
    writer->AddItems(items);
    writer->Commit();
}

// nullptr replies the element of a missing record.
void ReplyItem(THandler &h, const TItem *item)
{
    const auto writer = h.NewWriter(true);
    writer->AddItem(item);
    writer->Commit();
}

// ---- report requests ----

void GetReportItem(THandler &h)
{
    const int key = ReadInteger(h);
    ReplyItem(h, h.GetEngine().Jobs().GetReportItem(key).get());
}

void GetUserReportItems(THandler &h)
{
    const std::string userName = ReadText(h);
    TReportItems items;
    h.GetEngine().Jobs().GetReportItemsForUser(items, userName);
    ReplyItems(h, items);
}

void SaveReportItem(THandler &h)
{
    const auto item = ReadRecord<TReportItem>(h);
    h.Services().ReportWatcher().SaveReportItem(*item);
    ReplyInteger(h, item->GetReportItemID());
}

void GetReport(THandler &h)
{
    const int key = ReadInteger(h);
    const std::string report = h.Services().ReportWatcher().ViewReport(key);
    const auto writer = h.NewWriter(true);
    writer->AddBytes(report);
    writer->Commit();
}

// ---- export requests and jobs ----

void SaveExportRequests(THandler &h)
{
    TExportRequests requests;
    h.NewReader()->GetItems(requests);
    h.GetEngine().Jobs().SaveExportRequests(requests);
    ReplyBoolean(h, true);
}

void GetExportRequests(THandler &h)
{
    const TIntegerList keys = ReadKeys(h);
    TExportRequests requests;
    h.GetEngine().Jobs().GetExportRequestsById(keys, requests, true);
    ReplyItems(h, requests);
}

// The export watcher lists the requests at its next tick; the flag the
// client sends means nothing here.
void RefreshExportRequests(THandler &h)
{
    h.NewReader()->GetBoolean();
    h.Services().ExportWatcher().RequestRefresh();
    ReplyBoolean(h, true);
}

void CancelExportRequest(THandler &h)
{
    const int exportNumber = ReadInteger(h);
    h.Services().ExportWatcher().CancelExport(exportNumber);
    ReplyBoolean(h, true);
}

void DeleteExportRequest(THandler &h)
{
    const int exportNumber = ReadInteger(h);
    h.Services().ExportWatcher().DeleteExport(exportNumber);
    ReplyBoolean(h, true);
}

void GetUserExportJobs(THandler &h)
{
    const std::string userName = ReadText(h);
    TExportJobs jobs;
    h.GetEngine().Jobs().GetExportJobsForUser(jobs, userName);
    ReplyItems(h, jobs);
}

void GetExportJobs(THandler &h)
{
    TExportJobs jobs;
    h.GetEngine().Jobs().GetExportJobs(jobs);
    ReplyItems(h, jobs);
}

void GetExportJob(THandler &h)
{
    const int key = ReadInteger(h);
    ReplyItem(h, h.GetEngine().Jobs().GetExportJob(key).get());
}

// The client marks a job it fetches as downloading and then downloaded; the
// state is stored so that the user's other clients do not fetch it again.
// Nothing else of the received record is trusted.
void SaveExportJob(THandler &h)
{
    const auto job = ReadRecord<TExportJob>(h);
    h.GetEngine().Jobs().SaveExportJobDownloadState(job->GetExportJobID(), job->GetState());
    ReplyInteger(h, job->GetExportJobID());
}

// ---- export control rows ----

void PushExportControlRequest(THandler &h)
{
    TIntegerList stringNumbers, types;
    const auto reader = h.NewReader();
    const int r3300Id = reader->GetInteger();
    reader->GetIntegers(stringNumbers);
    reader->GetIntegers(types);
    const TDateTime start = reader->GetDateTime();
    const TDateTime end = reader->GetDateTime();
    const std::string formats = reader->GetParam();
    h.GetEngine().Jobs().PushExportControlRequest(r3300Id, stringNumbers, types, start, end, ReadCommaText(formats));
    ReplyBoolean(h, true);
}

void PushExportControlCancel(THandler &h)
{
    const int key = ReadInteger(h);
    h.GetEngine().Jobs().PushExportControlCancel(key);
    ReplyBoolean(h, true);
}

void PushExportControlDelete(THandler &h)
{
    const int key = ReadInteger(h);
    h.GetEngine().Jobs().PushExportControlDelete(key);
    ReplyBoolean(h, true);
}

// ---- files in pieces ----

void DownloadFileByName(THandler &h)
{
    std::int64_t position = 0;
    std::string path;
    {
        const auto reader = h.NewReader();
        reader->GetInteger();
        position = reader->GetInteger();
        path = reader->GetParam();
    }
    std::int64_t fileSize = 0;
    std::string piece;
    bool isLast = false;
    h.GetEngine().Jobs().DownloadFileByName(path, fileSize, piece, isLast, position);
    const auto writer = h.NewWriter(true);
    writer->AddInteger(static_cast<std::int32_t>(fileSize));
    writer->AddInteger(static_cast<std::int32_t>(position));
    writer->AddBytes(piece);
    writer->AddBoolean(isLast);
    writer->Commit();
}

void UploadFileByName(THandler &h)
{
    std::string fileName, piece;
    int kind = 0;
    bool append = false;
    {
        const auto reader = h.NewReader();
        fileName = reader->GetParam();
        piece = reader->GetBytes();
        kind = reader->GetInteger();
        append = reader->GetBoolean();
    }
    bool failed = false;
    std::string errorText;
    h.GetEngine().Jobs().UploadFileByName(fileName, piece, kind, append, failed, errorText);
    const auto writer = h.NewWriter(true);
    writer->AddBoolean(failed);
    writer->AddParam(errorText);
    writer->Commit();
}

// ---- import jobs, import history, site comparison ----

void GetUserImportJobs(THandler &h)
{
    const std::string userName = ReadText(h);
    TImportJobs jobs;
    h.GetEngine().Jobs().GetImportJobsForUser(jobs, userName);
    ReplyItems(h, jobs);
}

void GetImportJobs(THandler &h)
{
    TImportJobs jobs;
    h.GetEngine().Jobs().GetImportJobs(jobs);
    ReplyItems(h, jobs);
}

void GetImportJob(THandler &h)
{
    const int key = ReadInteger(h);
    ReplyItem(h, h.GetEngine().Jobs().GetImportJob(key).get());
}

void SaveImportJob(THandler &h)
{
    const auto job = ReadRecord<TImportJob>(h);
    h.Services().ImportWatcher().SaveImportJob(*job);
    ReplyInteger(h, job->GetImportJobID());
}

void GetImportFileExists(THandler &h)
{
    const std::string fileName = ReadText(h);
    ReplyBoolean(h, h.Services().ImportWatcher().ImportFileExists(fileName));
}

void GetImportHistoryKeys(THandler &h)
{
    TIntegerList keys;
    h.GetEngine().Jobs().GetImportHistoryIds(keys);
    const auto writer = h.NewWriter(true);
    writer->AddIntegers(keys);
    writer->Commit();
}

void GetImportHistories(THandler &h)
{
    const TIntegerList keys = ReadKeys(h);
    TImportHistories histories;
    h.GetEngine().Jobs().GetImportHistoriesByID(keys, histories);
    ReplyItems(h, histories);
}

void DeleteImportHistory(THandler &h)
{
    const TIntegerList keys = ReadKeys(h);
    h.GetEngine().Jobs().DeleteImportHistories(keys);
    ReplyBoolean(h, true);
}

void CompareSiteConfiguration(THandler &h)
{
    std::string configuration;
    {
        const auto reader = h.NewReader();
        reader->GetInteger();
        configuration = reader->GetParam();
    }
    TConfigurationDifferences differences;
    const auto stored = EmptyRecord<TCvR3300>();
    const auto described = EmptyRecord<TCvR3300>();
    const bool found = h.GetEngine().Jobs().CompareSiteConfiguration(configuration, differences, *stored, *described);
    const auto writer = h.NewWriter(true);
    writer->AddBoolean(found);
    writer->AddItems(differences);
    writer->AddItem(described.get());
    writer->AddItem(stored.get());
    writer->Commit();
}

} // namespace

std::span<const TCvCall<TRPCReportImportExportHandler>> TRPCReportImportExportHandler::Calls()
{
    static const TCvCallRule exportNew = ForAnyAction({ACTION_EXPORT_NEW});
    static const TCvCallRule exportCancel = ForAnyAction({ACTION_EXPORT_CANCEL});
    static const TCvCallRule exportDelete = ForAnyAction({ACTION_EXPORT_DELETE});
    static const TCvCallRule imports = ForAnyAction({ACTION_IMPORT_NEW, ACTION_IMPORT_CANCEL});
    // Storing and stopping jobs are the rights of their screens; the client
    // marks the export jobs it fetches. Uploads feed the importer (folder
    // kind 0) and the report programs (kind 1); the error folder's files
    // become the mail-server check's events. Reading stays open, the files
    // read being confined to their folders.
    static const TCvCall<THandler> calls[] = {
        {"RPC_REPORTSITETESTSUMMARY", nullptr},
        {"GETREPORTITEM", GetReportItem},
        {"GETUSERREPORTITEMS", GetUserReportItems},
        {"SAVEREPORTITEM", SaveReportItem,
         {.Right = TCvCallRight::ActionAndOwnReportItem, .Actions = {ACTION_REPORTS_NEW, ACTION_REPORTS_CANCEL}}},
        {"GETREPORT", GetReport},
        {"RPC_CANCEL_EXPORT_REQUEST", CancelExportRequest, exportCancel},
        {"RPC_DELETE_EXPORT_REQUEST", DeleteExportRequest, exportDelete},
        {"RPC_REFRESH_EXPORT_REQUESTS", RefreshExportRequests},
        {"GET_USER_EXPORT_JOBS", GetUserExportJobs},
        {"SAVE_EXPORT_REQUESTS", SaveExportRequests, exportNew},
        {"GET_EXPORT_REQUESTS", GetExportRequests},
        {"GET_EXPORT_JOBS", GetExportJobs},
        {"GET_EXPORT_JOB", GetExportJob},
        {"SAVE_EXPORT_JOB", SaveExportJob, exportNew},
        {"RPC_PUSH_EXPORT_CONTROL_REQUEST", PushExportControlRequest, exportNew},
        {"RPC_PUSH_EXPORT_CONTROL_CANCEL", PushExportControlCancel, exportCancel},
        {"RPC_PUSH_EXPORT_CONTROL_DELETE", PushExportControlDelete, exportDelete},
        {"DOWNLOAD_FILE_BYNAME", DownloadFileByName},
        {"GET_USER_IMPORT_JOBS", GetUserImportJobs},
        {"GET_IMPORT_JOBS", GetImportJobs},
        {"GET_IMPORT_JOB", GetImportJob},
        {"SAVE_IMPORT_JOB", SaveImportJob, imports},
        {"COMPARE_SITE_CONFIGURATION", CompareSiteConfiguration},
        {"RPC_GET_IMPORT_FILE_EXISTS", GetImportFileExists},
        {"UPLOAD_FILE_BYNAME", UploadFileByName,
         {.Right = TCvCallRight::ActionByFolderKind,
          .KindActions = {{0, {ACTION_IMPORT_NEW}}, {1, {ACTION_REPORTS_NEW}}}}},
        {"RPC_GET_IMPORT_HISTORY_KEYS", GetImportHistoryKeys},
        {"RPC_GET_IMPORT_HISTORIES", GetImportHistories},
        {"RPC_DELETE_IMPORT_HISTORY", DeleteImportHistory, imports},
    };
    return calls;
}

} // namespace server
