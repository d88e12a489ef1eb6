// The stubs of reports, exports, imports, file transfer and the company logo.

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroStrings.h"
#include "model/jobs/uExportJob.h"
#include "model/jobs/uExportRequest.h"
#include "model/jobs/uImportHistory.h"
#include "model/jobs/uImportJob.h"
#include "model/jobs/uReportItem.h"
#include "protocol/uCvProtocolErrors.h"
#include "protocol/uCvServerModule.h"

namespace protocol {

namespace {

void SaveImportJobOn(ICvRemoteProcClient &connection, TImportJob &job)
{
    int importJobId = 0;
    connection.Call(
        "SAVE_IMPORT_JOB", [&](TCvParamWIndyCompression &w) { w.AddItem(&job); },
        [&](TCvParamRIndyCompression &r) { importJobId = r.GetInteger(); });
    job.SetImportJobID(importJobId);
}

TCvServerModule::TFilePiece DownloadFileByNameOn(ICvRemoteProcClient &connection, const std::string &fileName,
                                                 int &fileSize, int &position)
{
    TCvServerModule::TFilePiece piece;
    connection.Call(
        "DOWNLOAD_FILE_BYNAME",
        [&](TCvParamWIndyCompression &w) {
            w.AddInteger(fileSize);
            w.AddInteger(position);
            w.AddParam(fileName);
        },
        [&](TCvParamRIndyCompression &r) {
            fileSize = r.GetInteger();
            position = r.GetInteger();
            piece.Data = r.GetBytes();
            piece.Last = r.GetBoolean();
        });
    return piece;
}

void UploadFileByNameOn(ICvRemoteProcClient &connection, const std::string &fileName, std::string_view data,
                        int folderKind, bool append)
{
    bool failed = false;
    std::string errorText;
    connection.Call(
        "UPLOAD_FILE_BYNAME",
        [&](TCvParamWIndyCompression &w) {
            w.AddParam(fileName);
            w.AddBytes(data);
            w.AddInteger(folderKind);
            w.AddBoolean(append);
        },
        [&](TCvParamRIndyCompression &r) {
            failed = r.GetBoolean();
            errorText = r.GetParam();
        });
    // A block the server could not write is as much the server's refusal as
    // a file it could not open, which comes as an error reply.
    if (failed)
        throw ERPCServerException(errorText.empty() ? "Writing " + fileName + " failed" : errorText);
}

} // namespace

void TCvServerModule::GetReportTypes(TIntegerList &reportTypes)
{
    FConnection->Call(
        "RPC_GETREPORTTYPES", [](TCvParamWIndyCompression &w) { w.AddBoolean(true); },
        [&](TCvParamRIndyCompression &r) { r.GetIntegers(reportTypes); });
}

void TCvServerModule::GetReportItems(const std::string &userName, TReportItems &list)
{
    FConnection->Call(
        "GETUSERREPORTITEMS", [&](TCvParamWIndyCompression &w) { w.AddParam(userName); },
        [&](TCvParamRIndyCompression &r) { r.GetItems(list); });
}

TReportItem *TCvServerModule::GetReportItem(int reportItemId, TReportItems &list)
{
    TItem *item = nullptr;
    FConnection->Call(
        "GETREPORTITEM", [&](TCvParamWIndyCompression &w) { w.AddInteger(reportItemId); },
        [&](TCvParamRIndyCompression &r) { item = r.GetItem(list); });
    return static_cast<TReportItem *>(item);
}

void TCvServerModule::SaveReportItem(TReportItem &item)
{
    int reportItemId = 0;
    FConnection->Call(
        "SAVEREPORTITEM", [&](TCvParamWIndyCompression &w) { w.AddItem(&item); },
        [&](TCvParamRIndyCompression &r) { reportItemId = r.GetInteger(); });
    item.SetReportItemID(reportItemId);
}

std::string TCvServerModule::GetReport(int reportItemId)
{
    std::string report;
    FConnection->Call(
        "GETREPORT", [&](TCvParamWIndyCompression &w) { w.AddInteger(reportItemId); },
        [&](TCvParamRIndyCompression &r) { report = r.GetBytes(); });
    return report;
}

void TCvServerModule::GetExportJobs(const std::string &userName, TExportJobs &list)
{
    FConnection->Call(
        "GET_USER_EXPORT_JOBS", [&](TCvParamWIndyCompression &w) { w.AddParam(userName); },
        [&](TCvParamRIndyCompression &r) { r.GetItems(list); });
}

TExportJob *TCvServerModule::GetExportJob(int exportJobId, TExportJobs &list)
{
    TItem *job = nullptr;
    FConnection->Call(
        "GET_EXPORT_JOB", [&](TCvParamWIndyCompression &w) { w.AddInteger(exportJobId); },
        [&](TCvParamRIndyCompression &r) { job = r.GetItem(list); });
    return static_cast<TExportJob *>(job);
}

void TCvServerModule::SaveExportJob(TExportJob &job)
{
    int exportJobId = 0;
    FConnection->Call(
        "SAVE_EXPORT_JOB", [&](TCvParamWIndyCompression &w) { w.AddItem(&job); },
        [&](TCvParamRIndyCompression &r) { exportJobId = r.GetInteger(); });
    job.SetExportJobID(exportJobId);
}

void TCvServerModule::GetExportRequests(const TIntegerList &exportRequestIds, TExportRequests &list,
                                        ICvRemoteProcClient &connection)
{
    TJobLock lock(connection);
    connection.Call(
        "GET_EXPORT_REQUESTS", [&](TCvParamWIndyCompression &w) { w.AddIntegers(exportRequestIds); },
        [&](TCvParamRIndyCompression &r) { r.GetItems(list); });
}

void TCvServerModule::RefreshExportRequests()
{
    FConnection->Call(
        "RPC_REFRESH_EXPORT_REQUESTS", [](TCvParamWIndyCompression &w) { w.AddBoolean(true); },
        [](TCvParamRIndyCompression &r) { r.GetBoolean(); });
}

void TCvServerModule::PushExportControlRequest(int r3300Id, const TIntegerList &stringNumbers,
                                               const TIntegerList &measurementTypes, TDateTime start, TDateTime end,
                                               const std::vector<std::string> &formats)
{
    FConnection->Call(
        "RPC_PUSH_EXPORT_CONTROL_REQUEST",
        [&](TCvParamWIndyCompression &w) {
            w.AddInteger(r3300Id);
            w.AddIntegers(stringNumbers);
            w.AddIntegers(measurementTypes);
            w.AddDateTime(start);
            w.AddDateTime(end);
            w.AddParam(WriteCommaText(formats));
        },
        [](TCvParamRIndyCompression &r) { r.GetBoolean(); });
}

void TCvServerModule::PushExportControlCancel(int exportRequestId)
{
    FConnection->Call(
        "RPC_PUSH_EXPORT_CONTROL_CANCEL", [&](TCvParamWIndyCompression &w) { w.AddInteger(exportRequestId); },
        [](TCvParamRIndyCompression &r) { r.GetBoolean(); });
}

void TCvServerModule::PushExportControlDelete(int exportRequestId)
{
    FConnection->Call(
        "RPC_PUSH_EXPORT_CONTROL_DELETE", [&](TCvParamWIndyCompression &w) { w.AddInteger(exportRequestId); },
        [](TCvParamRIndyCompression &r) { r.GetBoolean(); });
}

void TCvServerModule::GetImportJobs(const std::string &userName, TImportJobs &list)
{
    FConnection->Call(
        "GET_USER_IMPORT_JOBS", [&](TCvParamWIndyCompression &w) { w.AddParam(userName); },
        [&](TCvParamRIndyCompression &r) { r.GetItems(list); });
}

void TCvServerModule::SaveImportJob(TImportJob &job)
{
    SaveImportJobOn(*FConnection, job);
}

void TCvServerModule::SaveImportJobJob(TImportJob &job, ICvRemoteProcClient &connection)
{
    TJobLock lock(connection);
    SaveImportJobOn(connection, job);
}

bool TCvServerModule::ImportFileExists(const std::string &fileName)
{
    bool exists = false;
    FConnection->Call(
        "RPC_GET_IMPORT_FILE_EXISTS", [&](TCvParamWIndyCompression &w) { w.AddParam(fileName); },
        [&](TCvParamRIndyCompression &r) { exists = r.GetBoolean(); });
    return exists;
}

void TCvServerModule::GetImportHistoryKeys(TIntegerList &keys)
{
    FConnection->Call("RPC_GET_IMPORT_HISTORY_KEYS", {}, [&](TCvParamRIndyCompression &r) { r.GetIntegers(keys); });
}

void TCvServerModule::GetImportHistories(const TIntegerList &importHistoryIds, TImportHistories &list)
{
    FConnection->Call(
        "RPC_GET_IMPORT_HISTORIES", [&](TCvParamWIndyCompression &w) { w.AddIntegers(importHistoryIds); },
        [&](TCvParamRIndyCompression &r) { r.GetItems(list); });
}

void TCvServerModule::DeleteImportHistories(const TIntegerList &importHistoryIds)
{
    FConnection->Call(
        "RPC_DELETE_IMPORT_HISTORY", [&](TCvParamWIndyCompression &w) { w.AddIntegers(importHistoryIds); },
        [](TCvParamRIndyCompression &r) { r.GetBoolean(); });
}

TCvServerModule::TFilePiece TCvServerModule::DownloadFileByName(const std::string &fileName, int &fileSize,
                                                                int &position)
{
    return DownloadFileByNameOn(*FConnection, fileName, fileSize, position);
}

TCvServerModule::TFilePiece TCvServerModule::DownloadFileByNameJob(const std::string &fileName, int &fileSize,
                                                                   int &position, ICvRemoteProcClient &connection)
{
    TJobLock lock(connection);
    return DownloadFileByNameOn(connection, fileName, fileSize, position);
}

void TCvServerModule::UploadFileByName(const std::string &fileName, std::string_view data, int folderKind,
                                       bool append)
{
    UploadFileByNameOn(*FConnection, fileName, data, folderKind, append);
}

void TCvServerModule::UploadFileByNameJob(const std::string &fileName, std::string_view data, int folderKind,
                                          bool append, ICvRemoteProcClient &connection)
{
    TJobLock lock(connection);
    UploadFileByNameOn(connection, fileName, data, folderKind, append);
}

int TCvServerModule::GetFileSize(const std::string &location, const std::string &fileName)
{
    int size = 0;
    FConnection->Call(
        "RPC_GET_FILE_SIZE",
        [&](TCvParamWIndyCompression &w) {
            w.AddParam(location);
            w.AddParam(fileName);
        },
        [&](TCvParamRIndyCompression &r) { size = r.GetInteger(); });
    return size;
}

std::string TCvServerModule::GetFilePart(const std::string &location, const std::string &fileName, int position,
                                         int size)
{
    std::string part;
    FConnection->Call(
        "RPC_GET_FILE_PART",
        [&](TCvParamWIndyCompression &w) {
            w.AddParam(location);
            w.AddParam(fileName);
            w.AddInteger(position);
            w.AddInteger(size);
        },
        [&](TCvParamRIndyCompression &r) { part = r.GetBytes(); });
    return part;
}

bool TCvServerModule::UploadCompanyLogo(const std::string &logoName, std::string_view bitmap)
{
    bool stored = false;
    FConnection->Call(
        "RPC_UPLOADCOMPANYLOGO",
        [&](TCvParamWIndyCompression &w) {
            w.AddParam(logoName);
            w.AddBitmap(bitmap);
        },
        [&](TCvParamRIndyCompression &r) { stored = r.GetBoolean(); });
    return stored;
}

bool TCvServerModule::GetCompanyLogo(const std::string &logoName, std::string &bitmap)
{
    bool found = false;
    FConnection->Call(
        "RPC_GETCOMPANYLOGO", [&](TCvParamWIndyCompression &w) { w.AddParam(logoName); },
        [&](TCvParamRIndyCompression &r) {
            found = r.GetBoolean();
            // The server sends a bitmap in either case, an empty one when it
            // has no logo of the name.
            std::string sent = r.GetBitmap();
            if (found)
                bitmap = std::move(sent);
        });
    return found;
}

} // namespace protocol
