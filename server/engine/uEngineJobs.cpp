// Engine operations that only the importer, the exporter and the report
// server use.
//
// Engine operations on the rows through which the server hands work to the
// report server, the importer and the exporter, and the report kinds
// installed, and the files clients download from the export folder or
// upload for import and reports.
//
// The engine's comparison of a site configuration file with the stored site.

#include "server/engine/uEngineJobs.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroUtils.h"
#include "model/events/uCvEvent.h"
#include "model/inputs/uDeviceInput.h"
#include "model/jobs/uExportJob.h"
#include "model/jobs/uExportRequest.h"
#include "model/jobs/uImportHistory.h"
#include "model/jobs/uImportJob.h"
#include "model/jobs/uReportItem.h"
#include "model/jobs/uReportUsage.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/rules/uItemUtils.h"
#include "model/sites/uConfigurationDifference.h"
#include "model/sites/uConnectionInfo.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uSiteInfo.h"
#include "platform/uFileHandle.h"
#include "server/engine/uAltOODB.h"
#include "server/engine/uConfigurationComparatorV2.h"
#include "server/engine/uConfigurationComparisonV2.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/engine/uVeltoServerOODB.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace server {

namespace {

// The key of the stored record of the class whose two properties hold the
// values, or none.
TVariant StoredKey(TVeltoServerOODB &oodb, TItemClass itemClass, const std::vector<std::string> &properties,
                   const std::vector<TVariant> &values)
{
    // Table and field names come from the class mapping, while the values are bound as parameters
    // V_0, V_1 and so on. Two properties give "WHERE <field>=:V_0 AND <field>=:V_1". There must be
    // at least one property and a value at the same index for each. No transaction is opened here,
    // so the caller has to hold one.
    std::string sql = "SELECT PKEY FROM " + oodb.GetTableName(itemClass) + " WHERE ";
    TFbParams params;
    for (std::size_t i = 0; i < properties.size(); ++i) {
        const std::string name = "V_" + std::to_string(i);
        sql += (i == 0 ? "" : " AND ") + oodb.GetFieldName(itemClass, properties[i]) + "=:" + name;
        params.emplace_back(name, values[i]);
    }
    return oodb.ExecuteQuery(sql, params);
}

// The text tells the caller which of its records is meant, the key which stored record it collides
// with. An empty key means the query found no match, and then nothing is appended: a record
// without an entry is not stored yet.
void AddIfStored(TDuplicates &duplicates, std::string text, const TVariant &key)
{
    if (!key.IsEmpty())
        duplicates.push_back({std::move(text), static_cast<int>(key.AsInteger())});
}

} // namespace

// ---- the importer's operations ----

void TEngineJobs::DeleteEvents(TCvEvents &events)
{
    // The transaction spans the life of this object, so whatever the rest of the block does
    // belongs together. The other operations here follow the same pattern, and the place where the
    // object is declared decides what is covered.
    TOODBTransaction transaction(FOODB);
    FOODB.DeleteEvents(events);
}

void TEngineJobs::SaveR3300WithoutProcessing(TCvR3300 *r3300, TSiteInfo *siteInfo,
                                                    TConnectionInfo *connectionInfo)
{
    // All three pointers are checked before the transaction opens, so a missing record is reported
    // before anything has been saved.
    if (!r3300)
        throw EAssertionFailed("R3300 not assigned");
    if (!siteInfo)
        throw EAssertionFailed("SiteInfo not assigned");
    if (!connectionInfo)
        throw EAssertionFailed("ConnectionInfo not assigned");
    // Controller, site and connection are saved in one transaction, as they describe one site
    // together.
    TOODBTransaction transaction(FOODB);
    FOODB.SaveConnectionInfo(*connectionInfo);
    FOODB.SaveR3300(*r3300);
    FOODB.SaveSiteInfo(*siteInfo);
}

void TEngineJobs::GetImportJobsInStates(TImportJobs *jobs, const std::vector<int> &states)
{
    if (!jobs)
        throw EAssertionFailed("Assertion failure");
    TOODBTransaction transaction(FOODB);
    FOODB.GetSomeImportJobs(*jobs, states);
}

void TEngineJobs::SaveImportHistory(TImportHistory *history)
{
    TOODBTransaction transaction(FOODB);
    FOODB.SaveImportHistory(history);
}

// The text of an entry is the header's position in the caller's list, not a key: if the header at
// index 3 matches stored record 812, the entry is {"3", 812}. A match needs the same input and the
// same start date. The headers are compared with stored records only, not with each other.
void TEngineJobs::GetDuplicateHeaderIds(const TDeviceInputDataHeaders &headers, TDuplicates &duplicates)
{
    TOODBTransaction transaction(FOODB);
    for (int i = 0; i < headers.Count(); ++i) {
        // The list hands out its base item type; the cast relies on the list holding data headers
        // only.
        const auto &header = static_cast<const TDeviceInputDataHeader &>(*headers.GetItem(i));
        AddIfStored(duplicates, std::to_string(i),
                    StoredKey(FOODB, &TDeviceInputDataHeader::StaticClass(), {"DeviceInputID", "StartDate"},
                              {header.GetDeviceInputID(), header.GetStartDate()}));
    }
}

// Works as for headers, with the position as text, but a summary is matched by its input and its
// InputTime.
void TEngineJobs::GetDuplicateSummaryIds(const TDeviceInputSummarys &summaries, TDuplicates &duplicates)
{
    TOODBTransaction transaction(FOODB);
    for (int i = 0; i < summaries.Count(); ++i) {
        const auto &summary = static_cast<const TDeviceInputSummary &>(*summaries.GetItem(i));
        AddIfStored(duplicates, std::to_string(i),
                    StoredKey(FOODB, &TDeviceInputSummary::StaticClass(), {"DeviceInputID", "InputTime"},
                              {summary.GetDeviceInputID(), summary.GetInputTime()}));
    }
}

// Unlike the two checks above, the text here is the event's own EventID and not its position. That
// ID plays no part in the match: an event counts as stored when controller, event type and event
// time agree, even if the stored record has another key.
void TEngineJobs::CheckDuplicateAlarmsExist(const TCvEvents &events, TDuplicates &duplicates)
{
    TOODBTransaction transaction(FOODB);
    for (int i = 0; i < events.Count(); ++i) {
        const auto &event = static_cast<const TCvEvent &>(*events.GetItem(i));
        AddIfStored(duplicates, std::to_string(event.GetEventID()),
                    StoredKey(FOODB, &TCvEvent::StaticClass(), {"R3300ID", "EventTypeID", "EventTime"},
                              {event.GetR3300ID(), event.GetEventTypeID(), event.GetEventTime()}));
    }
}

// Samples written in bulk share their lower key half with others: a sample
// is addressed by both halves.
void TEngineJobs::DeleteDeviceInputDetailsById(const std::vector<std::int64_t> &keys)
{
    TOODBTransaction transaction(FOODB);
    const TItemClass detail = &TDeviceInputDataDetail::StaticClass();
    // The statement text is built once and reused for each key; only the two bound halves change.
    // With the first condition alone, deleting one sample would also remove the others that share
    // that half.
    const std::string sql = "DELETE FROM " + FOODB.GetTableName(detail) + " WHERE " +
                            FOODB.GetFieldName(detail, "DeviceInputDataDetailID") + " = :ID AND " +
                            FOODB.GetFieldName(detail, "PKEY2") + " = :ID2";
    // All keys are deleted in one transaction. An empty list runs no statement, and a key that
    // matches no row deletes nothing.
    for (const std::int64_t key : keys) {
        const TSampleKey halves = SplitSampleKey(key);
        FOODB.ExecuteUpdateQuery(sql, {{"ID", halves.Key}, {"ID2", halves.Key2}});
    }
}

void TEngineJobs::DeleteDeviceInputDataHeaders(TDeviceInputDataHeaders &headers)
{
    TOODBTransaction transaction(FOODB);
    FOODB.DeleteDeviceInputDataHeaders(headers);
}

// ---- the exporter's operations ----

void TEngineJobs::GetEventsByReceivedDate(int r3300Id, TIntegerList &keys, TDateTime start, TDateTime end)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetEventsByReceivedDate(r3300Id, keys, start, end);
}

void TEngineJobs::GetEventsByVeltoLoweredDate(int r3300Id, TIntegerList &keys, TDateTime start,
                                                     TDateTime end)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetEventsByVeltoLoweredDate(r3300Id, keys, start, end);
}

// Takes one job per call, the first that GetExportJobIds lists, and removes it from the store.
// Reading and deleting share a transaction, so they belong together. False means no job was
// waiting, and the caller's record is then left as it was.
bool TEngineJobs::PopExportControl(TExportJob &job)
{
    TOODBTransaction transaction(FOODB);
    TIntegerList keys;
    FOODB.GetExportJobIds(keys);
    if (keys.Count() == 0)
        return false;
    // The content is copied into the caller's record before the stored job is deleted. The loaded
    // record is a temporary that lives just until the end of this statement.
    job.Assign(*FOODB.GetExportJob(keys.Get(0)));
    FOODB.DeleteExportJob(keys.Get(0));
    return true;
}

void TEngineJobs::DeleteExportRequest(TExportRequest &request)
{
    TOODBTransaction transaction(FOODB);
    FOODB.DeleteExportRequest(request);
}

void TEngineJobs::GetExportRequestsInState(TExportRequests &requests, int exportState, bool withSubRecords)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetExportRequestsInState(requests, exportState, withSubRecords);
}

void TEngineJobs::GetDeviceInputDataHeaders(int r3300Id, int stringNumber, TDateTime start, TDateTime end,
                                                   TDeviceInputDataHeaders &headers)
{
    // This query is answered by the alternative database alone, so no transaction is opened on
    // FOODB. When that database is disabled the call raises, which keeps "not supported" apart
    // from "no headers found".
    if (!FAltOODB.GetEnabled())
        throw Exception("Not Supported");
    FAltOODB.GetDeviceInputDataHeaders(r3300Id, stringNumber, start, end, headers);
}

void TEngineJobs::GetDeviceInputsForMBStringFromDB(int r3300Id, int stringNumber, TDeviceInputs &inputs,
                                                          int deviceType)
{
    {
        // The inner block ends the transaction before the sort, which works on the list in memory
        // and needs no database.
        TOODBTransaction transaction(FOODB);
        // A device type of -2 means any type. It is resolved by asking for each type from 0 to
        // 105, both included, which makes 106 queries into the same list; any other value costs a
        // single query.
        if (deviceType == -2) {
            for (int type = 0; type <= 105; ++type)
                FOODB.GetMBDevicesForMBString(r3300Id, stringNumber, type, inputs);
        } else {
            FOODB.GetMBDevicesForMBString(r3300Id, stringNumber, deviceType, inputs);
        }
    }
    // The loop above collects inputs type by type, so the list is put in order by string number,
    // then monoblock number. The sort covers the whole list, including entries the caller already
    // had in it.
    inputs.SetSortFields("MBStringNum,MBNum");
    inputs.Sort();
}

// ---- the report server's operations ----

void TEngineJobs::GetReportUsageKeys(TIntegerList &keys)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetReportUsageKeys(keys);
}

// This overload gives the caller a record of its own; the one below works with a list that the
// caller supplies.
std::unique_ptr<TReportUsage> TEngineJobs::GetReportUsage(int key)
{
    TOODBTransaction transaction(FOODB);
    return FOODB.GetReportUsage(key);
}

TReportUsage &TEngineJobs::GetReportUsage(int key, TItems &list)
{
    TOODBTransaction transaction(FOODB);
    return FOODB.GetReportUsage(key, list);
}

void TEngineJobs::SaveReportUsage(TReportUsage &usage)
{
    TOODBTransaction transaction(FOODB);
    FOODB.SaveReportUsage(usage);
}

std::unique_ptr<TDeviceInputDataHeader> TEngineJobs::GetDeviceInputHeaderByID(int key)
{
    TOODBTransaction transaction(FOODB);
    return FOODB.GetDeviceInputHeaderByID(key);
}

// Asks for the record directly, without the KeyExists test that GetReportItem makes. Use
// GetReportItem where the key may be unknown and nullptr is the wanted answer.
std::unique_ptr<TReportItem> TEngineJobs::GetReportItemById(int key)
{
    TOODBTransaction transaction(FOODB);
    return FOODB.GetReportItem(key);
}

TReportItem &TEngineJobs::GetReportItemById(int key, TItems &list)
{
    TOODBTransaction transaction(FOODB);
    return FOODB.GetReportItemById(key, list);
}

void TEngineJobs::DeleteReportItem(int key)
{
    TOODBTransaction transaction(FOODB);
    FOODB.DeleteReportItem(key);
}

void TEngineJobs::GetAllDeviceInputHeaderIDsByMode(TIntegerList &keys, const std::string &mode)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetAllDeviceInputHeaderIDsByMode(keys, mode);
}

namespace fs = std::filesystem;

namespace {

// In days, as date arithmetic here counts: Now() - 2 is the moment 48 hours ago.
constexpr double ReportItemDays = 2;
// Shared by the export and the import job lists of a user, so a change affects both.
constexpr double JobDays = 365;
// Kinds run from 0 to 10 in the code and stand as Type1 to Type11 in reports.ini.
constexpr int ReportKinds = 11;
constexpr const char *ReportsIni = "reports.ini";

// The name of a program as reports.ini may give it, without its folder in
// either system's form.
std::string_view ProgramName(std::string_view path)
{
    // Backslash and colon are cut by hand because a path class on this platform would take them
    // for ordinary characters. "C:\Reports\Daily.exe" gives "Daily.exe", and a name without
    // separators is returned whole. The result is a view into the argument, valid only as long as
    // that text lives.
    const std::size_t cut = path.find_last_of("/\\:");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// Numbers in decimal, comma-separated without blanks.
std::string NumberList(const TIntegerList &numbers)
{
    // The numbers 3, 5 and 8 give "3,5,8"; an empty list gives an empty text.
    std::string text;
    for (int i = 0; i < numbers.Count(); ++i)
        text += (i == 0 ? "" : ",") + std::to_string(numbers.Get(i));
    return text;
}

} // namespace

// ---- report items and kinds ----

void TEngineJobs::GetReportItemsInStates(TReportItems &items, const std::vector<int> &states)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetSomeReportItems(items, states);
}

void TEngineJobs::SaveReportItem(TReportItem &item)
{
    TOODBTransaction transaction(FOODB);
    FOODB.SaveReportItem(item);
}

std::unique_ptr<TReportItem> TEngineJobs::GetReportItem(int reportItemId)
{
    TOODBTransaction transaction(FOODB);
    // Key test and load share one transaction. An unknown key is an ordinary answer here, nullptr,
    // not an error.
    if (!FOODB.KeyExists(&TReportItem::StaticClass(), reportItemId))
        return nullptr;
    return FOODB.GetReportItem(reportItemId);
}

void TEngineJobs::GetReportItemsForUser(TReportItems &items, const std::string &userName)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetReportItemsForUser(items, userName, Now() - ReportItemDays);
}

// Appends the installed kinds to the caller's list. Problems are logged rather than raised, at two
// levels: a bad entry costs only its own kind, while a missing or unreadable file ends the search.
// The caller may therefore get a shorter list, or nothing added, without an exception.
void TEngineJobs::GetReportTypes(TIntegerList &kinds)
{
    // Every program and reports.ini lie in the base folder unless the report
    // server has a folder of its own.
    const std::string &folder = FServices.Settings().Directories.ReportServer;
    const fs::path path = fs::path(folder.empty() ? FServices.Settings().ProgramFolder : folder) / ReportsIni;
    try {
        // A missing file is raised here only to reach the outer handler, where it is logged like
        // any other failure to read the settings.
        if (!fs::is_regular_file(path))
            throw EVeltoServerEngine("File missing");
        const TIniFile settings(path.string());
        for (int kind = 0; kind < ReportKinds; ++kind) {
            // Keys count from 1, kinds from 0: kind 4 is read from "Type5". The log messages add
            // the same 1, so they name the entry as it stands in the file.
            const std::string key = "Type" + std::to_string(kind + 1);
            const std::string program = settings.ReadString("Report Types", key, "");
            // An absent or empty entry means the kind is not installed; that is normal and not
            // logged.
            if (program.empty())
                continue;
            // This inner handler keeps an exception from one entry from ending the loop, so the
            // remaining kinds are still examined.
            try {
                TReportDetail detail;
                // The program must be known and must also belong to the kind its entry stands for.
                // If Type3 names the program of kind 5, the entry is logged as a mismatch, and
                // neither kind 2 nor kind 5 is added for it.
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

void TEngineJobs::SaveExportRequest(TExportRequest &request)
{
    TOODBTransaction transaction(FOODB);
    FOODB.SaveExportRequest(request);
}

void TEngineJobs::SaveExportRequests(TExportRequests &list)
{
    // One transaction for the whole list, not one for each request.
    TOODBTransaction transaction(FOODB);
    for (TExportRequest *request : list.Records())
        FOODB.SaveExportRequest(*request);
}

void TEngineJobs::GetExportRequestIds(TIntegerList &keys)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetExportRequestIds(keys);
}

void TEngineJobs::GetExportRequestsById(const TIntegerList &keys, TExportRequests &list, bool withChildren)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetExportRequestsById(keys, list, withChildren);
}

void TEngineJobs::GetExportJobs(TExportJobs &list)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetAllExportJobs(list);
}

std::unique_ptr<TExportJob> TEngineJobs::GetExportJob(int exportJobId)
{
    TOODBTransaction transaction(FOODB);
    if (!FOODB.KeyExists(&TExportJob::StaticClass(), exportJobId))
        return nullptr;
    return FOODB.GetExportJob(exportJobId);
}

void TEngineJobs::GetExportJobsForUser(TExportJobs &list, const std::string &userName)
{
    TOODBTransaction transaction(FOODB);
    // The cutoff is computed at each call, so the list covers a moving window of 365 days back
    // from now.
    FOODB.GetExportJobsForUser(list, userName, Now() - JobDays);
}

// Only the two download states can be set through this call. False means nothing was changed,
// either because the state is another one or because the job does not exist.
bool TEngineJobs::SaveExportJobDownloadState(int exportJobId, int state)
{
    // Tested before the transaction opens, so a refused state costs no database access.
    if (state != ejsDownloading && state != ejsDownloaded)
        return false;
    TOODBTransaction transaction(FOODB);
    if (!FOODB.KeyExists(&TExportJob::StaticClass(), exportJobId))
        return false;
    // The stored job is loaded, changed and saved whole, so its other fields keep their stored
    // values.
    std::unique_ptr<TExportJob> job = FOODB.GetExportJob(exportJobId);
    job->SetState(state);
    FOODB.SaveExportJob(*job);
    return true;
}

// Stores a control as an export job: the state says what is wanted, 0 for a request, 1 for a
// cancel and 2 for a delete, and the lines become its parameters. Each line is ended by CR LF, the
// last one too, so {"[ExportRequest]", "RequestId=7"} becomes
// "[ExportRequest]\r\nRequestId=7\r\n".
void TEngineJobs::PushExportControl(int state, const std::vector<std::string> &lines)
{
    std::string parameters;
    for (const std::string &line : lines)
        parameters += line + "\r\n";
    TOODBTransaction transaction(FOODB);
    std::unique_ptr<TExportJob> job = TExportJob::Create();
    job->EndUpdate();
    job->SetState(state);
    job->SetParameters(parameters);
    FOODB.SaveExportJob(*job);
}

void TEngineJobs::PushExportControlRequest(int r3300Id, const TIntegerList &stringNumbers,
                                                  const TIntegerList &types, TDateTime start, TDateTime end,
                                                  const std::vector<std::string> &formats)
{
    // Start and end are written as the plain numbers behind the dates, not as date texts.
    // Controller 12 with strings 1 and 2 gives "MonitorId=12" and "StringNumbers=1,2". An empty
    // number list still writes its line, with nothing after the equals sign.
    PushExportControl(0, {"[ExportRequest]", "MonitorId=" + std::to_string(r3300Id),
                          "StringNumbers=" + NumberList(stringNumbers), "Types=" + NumberList(types),
                          "Start=" + KroFloatToStr(start.Value), "End=" + KroFloatToStr(end.Value),
                          "Formats=" + WriteCommaText(formats)});
}

void TEngineJobs::PushExportControlCancel(int exportJobId)
{
    // Cancel and delete carry identical parameters; only the state, 1 here and 2 below, tells them
    // apart.
    PushExportControl(1, {"[ExportRequest]", "RequestId=" + std::to_string(exportJobId)});
}

void TEngineJobs::PushExportControlDelete(int exportJobId)
{
    PushExportControl(2, {"[ExportRequest]", "RequestId=" + std::to_string(exportJobId)});
}

// ---- import jobs and histories ----

void TEngineJobs::GetImportJobs(TImportJobs &list)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetAllImportJobs(list);
}

void TEngineJobs::GetImportJobsForUser(TImportJobs &list, const std::string &userName)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetImportJobsForUser(list, userName, Now() - JobDays);
}

void TEngineJobs::SaveImportJob(TImportJob &job)
{
    TOODBTransaction transaction(FOODB);
    FOODB.SaveImportJob(job);
}

std::unique_ptr<TImportJob> TEngineJobs::GetImportJob(int importJobId)
{
    TOODBTransaction transaction(FOODB);
    if (!FOODB.KeyExists(&TImportJob::StaticClass(), importJobId))
        return nullptr;
    return FOODB.GetImportJob(importJobId);
}

void TEngineJobs::DeleteImportJob(int importJobId)
{
    TOODBTransaction transaction(FOODB);
    FOODB.DeleteImportJob(importJobId);
}

void TEngineJobs::GetImportHistoryIds(TIntegerList &keys)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetImportHistoryIds(keys);
}

void TEngineJobs::GetImportHistoriesByID(const TIntegerList &keys, TImportHistories &list)
{
    // The histories are loaded one by one in the order of the keys, within one transaction.
    TOODBTransaction transaction(FOODB);
    for (int i = 0; i < keys.Count(); ++i)
        FOODB.GetImportHistory(keys.Get(i), list);
}

void TEngineJobs::DeleteImportHistories(const TIntegerList &keys)
{
    TOODBTransaction transaction(FOODB);
    for (int i = 0; i < keys.Count(); ++i)
        FOODB.DeleteImportHistory(keys.Get(i));
}

// ---- file transfer ----

// Whether the path, links resolved, names something inside the folder.
namespace {

// The path must already be canonical, as the caller makes it; only the folder is resolved here.
// The comparison goes by path components: with the folder /data/export, /data/export/a.zip is
// "a.zip" and accepted, while /data/export2/a.zip becomes "../export2/a.zip" and is refused,
// though a comparison of text prefixes would let it pass. The folder itself gives "." and is
// refused too.
bool LiesInside(const fs::path &path, const fs::path &folder)
{
    std::error_code error;
    const fs::path base = fs::canonical(folder, error);
    // A folder that cannot be resolved contains nothing, so the answer is no.
    if (error)
        return false;
    const fs::path relative = path.lexically_relative(base);
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

} // namespace

// Delivers one block per call. The client passes the returned position back in to get the next
// block and stops when isLast is set. No state is kept between calls: the path is checked and the
// size read afresh each time.
void TEngineJobs::DownloadFileByName(const std::string &path, std::int64_t &fileSize, std::string &data,
                                            bool &isLast, std::int64_t &position)
{
    // A client names the file by its full path: only completed exports are
    // handed out, never what else the server can read.
    std::error_code error;
    // Links and ".." are resolved first, and it is the resolved path that is tested and opened
    // below, not the text the client sent. A file that does not exist already fails here.
    const fs::path file = fs::canonical(path, error);
    if (error || !fs::is_regular_file(file, error) || !LiesInside(file, FServices.Settings().Directories.Export))
        throw EVeltoServerEngine("File " + path + " is not a completed export");
    if (position < 0)
        throw EVeltoServerEngine("File " + path + ": negative position");
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        throw EVeltoServerEngine("File " + path + " cannot be opened");
    stream.seekg(0, std::ios::end);
    fileSize = stream.tellg();
    // A position at or beyond the end leaves 0 bytes, not a negative count.
    const std::int64_t left = std::max<std::int64_t>(fileSize - position, 0);
    // Only a remainder shorter than a block is the last one. A file of exactly two blocks gives
    // two full blocks with isLast false, then a third call with empty data and isLast true, so a
    // client must accept an empty last block.
    isLast = left < TransferBlockSize;
    data.assign(static_cast<std::size_t>(std::min(left, TransferBlockSize)), '\0');
    stream.seekg(std::min(position, fileSize));
    stream.read(data.data(), static_cast<std::streamsize>(data.size()));
    // Cuts the buffer to the bytes really read, so that a short read does not pass on the zeros it
    // was filled with.
    data.resize(static_cast<std::size_t>(std::max<std::streamsize>(stream.gcount(), 0)));
    // Advances by what was read, not by the block size, but neither past the end of the file nor
    // backwards. Position 10 with 5 bytes read from a file of 15 gives 15; a position already
    // beyond the end stays where it is.
    position = std::max(position, std::min(position + static_cast<std::int64_t>(data.size()), fileSize));
}

// Builds the target from the folder of the upload kind and the bare file name; any folder the
// client gives is dropped. With kind 0, "C:\temp\site.xml" ends up as site.xml in the import
// folder.
std::string TEngineJobs::GenerateUploadFilename(const std::string &fileName, int kind)
{
    // Only imports and report data are uploaded; the error folder's files
    // become stored events, so nothing is written there for a client.
    std::string folder;
    if (kind == 0)
        folder = FServices.Settings().Directories.Import;
    else if (kind == 1)
        folder = FServices.Settings().Directories.ReportServerData;
    else
        throw EVeltoServerEngine("Upload kind " + std::to_string(kind) + " is not supported");
    const std::size_t cut = fileName.find_last_of("/\\:");
    const std::string name = cut == std::string::npos ? fileName : fileName.substr(cut + 1);
    // A name ending in a separator leaves nothing, "." and ".." denote folders, and an embedded
    // zero character would cut the path short in the system calls that take it as a C string.
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos)
        throw EVeltoServerEngine("Upload file name '" + fileName + "' names no file");
    return (fs::path(folder) / name).string();
}

// Failures reach the caller in two ways. A bad name or kind, or a file that cannot be opened or
// created, raises; a write that fails sets failed and errorText, and the part can be sent again.
// With append set but no file there yet, the part is treated as a first part.
void TEngineJobs::UploadFileByName(const std::string &fileName, const std::string &data, int kind,
                                          bool append, bool &failed, std::string &errorText)
{
    failed = false;
    errorText.clear();
    const std::string path = GenerateUploadFilename(fileName, kind);
    // A part that fails (a full disk) leaves the file as it was before it,
    // so the client's retry of the part neither doubles nor loses bytes.
    if (append && fs::exists(path)) {
        // Opened without truncation and without append mode: the part is written at an explicit
        // offset, the size measured just below.
        const platform::TFileHandle file(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
        struct stat before {};
        if (!file.IsOpen() || ::fstat(file.Get(), &before) != 0)
            throw EVeltoServerEngine("File " + path + " cannot be opened for writing");
        if (!platform::WriteAt(file.Get(), data, before.st_size)) {
            failed = true;
            errorText = "Writing " + path + " failed: " + std::strerror(errno);
            // Takes back whatever was written of the part. If a file of 1000 bytes gets 150 of 400
            // new bytes before the failure, it is cut to 1000 again, and the retry starts at the
            // same offset. The write error is put into the text first, because this call can
            // change errno.
            if (::ftruncate(file.Get(), before.st_size) != 0)
                errorText += "; the part written could not be taken back: " + std::string(std::strerror(errno));
        }
    } else {
        // Written beside the file and put in place whole: a failed first
        // part leaves the file that was there, or none.
        std::string temp = path + ".XXXXXX";
        // mkstemp replaces the X characters inside temp, which is why it needs the writable
        // buffer. The temporary file lies in the target's own folder, so the rename stays within
        // one file system and replaces the old file in a single step.
        const platform::TFileHandle file(::mkstemp(temp.data()));
        if (!file.IsOpen())
            throw EVeltoServerEngine("File " + path + " cannot be created");
        // The rename is tried only after the write succeeded, so an incomplete file never takes
        // the target's name.
        if (!platform::WriteAt(file.Get(), data, 0) || ::rename(temp.c_str(), path.c_str()) != 0) {
            failed = true;
            errorText = "Writing " + path + " failed: " + std::strerror(errno);
            ::unlink(temp.c_str());
        }
    }
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    // Sent after a failed write too, then with the size of the file that remained, or 0 when there
    // is none. The message carries the client's own file name, not the server path, as in
    // "site.xml|1400".
    SendAfterCommit("MLEVENT_FILEUPLOADPROGRESS", fileName + "|" + std::to_string(error ? 0 : size));
}

// True means the comparison took place, not that both sides agree: agreement shows in no
// difference being added. False means that no stored site has the file's site name.
bool TEngineJobs::CompareSiteConfiguration(const std::string &configurationXml,
                                                  TConfigurationDifferences &differences, TCvR3300 &storedController,
                                                  TCvR3300 &fileController)
{
    TConfigurationComparisonFromXmlFileV2 file;
    if (!file.LoadFromString(configurationXml))
        throw EVeltoServerEngine("The site configuration needs a controller, a site and a connection record");
    const TConfigurationComparisonObjectV2 &fileConfiguration = file.GetComparisonObject();
    // Filled before the stored site is looked up, so the caller has the file's controller even
    // when the answer is false. The stored controller and the differences are then untouched.
    fileController.Assign(*fileConfiguration.R3300);

    TConfigurationComparisonFromDatabaseV2 stored(FEngine);
    {
        // One transaction, so that the records read belong together.
        TOODBTransaction transaction(FOODB);
        if (!stored.LoadFromDatabase(fileController.GetSiteName()))
            return false;
    }
    // A reference into the local object, which must live until the comparison is done; the
    // transaction that loaded it has already ended.
    const TConfigurationComparisonObjectV2 &storedConfiguration = stored.GetComparisonObject();
    storedController.Assign(*storedConfiguration.R3300);

    TConfigurationComparatorV2 comparator;
    comparator.CompareConfigurations(&storedConfiguration, &fileConfiguration);
    const TComparisonResults &results = comparator.GetConfigurationResults();
    // Each result is copied into a new record appended to the caller's list, as the results belong
    // to the local comparator. Entries already in the list stay.
    for (int i = 0; i < results.Count(); ++i) {
        const TComparisonResult &result = results.GetItem(i);
        TConfigurationDifference &difference = *differences.Add();
        difference.SetMonoblockId(result.ObjectMonoblockNumber);
        difference.SetStringNumber(result.ObjectStringNumber);
        difference.SetObjectType(result.ObjectType);
        difference.SetObjectFieldName(result.FieldName);
        difference.SetObjectFieldIndex(result.FieldIndex);
        difference.SetAction(result.ResultType);
        difference.EndUpdate();
    }
    return true;
}

} // namespace server
