// Engine operations that only the importer, the exporter and the report
// server use.

#include "server/engine/uVeltoServerEngine.h"

#include "KroShare/uIntegerList.h"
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
#include "model/sites/uConnectionInfo.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uSiteInfo.h"
#include "server/engine/uAltOODB.h"
#include "server/engine/uVeltoServerOODB.h"

namespace {

// The key of the stored record of the class whose two properties hold the
// values, or none.
TVariant StoredKey(TVeltoServerOODB &oodb, TItemClass itemClass, const std::vector<std::string> &properties,
                   const std::vector<TVariant> &values)
{
    // The table and field names come from the class mapping and go into the text; the values are
    // bound as parameters. Two properties give "SELECT PKEY FROM table WHERE field1=:V_0 AND
    // field2=:V_1". At least one property is needed, or the WHERE would have no condition, and the
    // values must stand in the order of the properties.
    std::string sql = "SELECT PKEY FROM " + oodb.GetTableName(itemClass) + " WHERE ";
    TFbParams params;
    for (std::size_t i = 0; i < properties.size(); ++i) {
        const std::string name = "V_" + std::to_string(i);
        sql += (i == 0 ? "" : " AND ") + oodb.GetFieldName(itemClass, properties[i]) + "=:" + name;
        params.emplace_back(name, values[i]);
    }
    return oodb.ExecuteQuery(sql, params);
}

// An empty key is how StoredKey reports that no record matched, so nothing is added then. The text
// is what the caller uses to find its own record again.
void AddIfStored(TDuplicates &duplicates, std::string text, const TVariant &key)
{
    if (!key.IsEmpty())
        duplicates.push_back({std::move(text), static_cast<int>(key.AsInteger())});
}

} // namespace

// ---- the importer's operations ----

void TVeltoServerEngine::DeleteEvents(TCvEvents &events)
{
    // The transaction object spans the rest of the method, here as in the other operations, so the
    // storage call runs inside it.
    TOODBTransaction transaction(*FOODB);
    FOODB->DeleteEvents(events);
}

// Stores the three records in one transaction, so that a failure in a later save does not leave
// the earlier ones stored alone. The null checks come before it, so a null argument raises before
// the database is touched.
void TVeltoServerEngine::SaveR3300WithoutProcessing(TCvR3300 *r3300, TSiteInfo *siteInfo,
                                                    TConnectionInfo *connectionInfo)
{
    if (!r3300)
        throw EAssertionFailed("R3300 not assigned");
    if (!siteInfo)
        throw EAssertionFailed("SiteInfo not assigned");
    if (!connectionInfo)
        throw EAssertionFailed("ConnectionInfo not assigned");
    TOODBTransaction transaction(*FOODB);
    FOODB->SaveConnectionInfo(*connectionInfo);
    FOODB->SaveR3300(*r3300);
    FOODB->SaveSiteInfo(*siteInfo);
}

// Fills the caller's list with the jobs whose state is among the given ones. A null list raises
// before a transaction is opened.
void TVeltoServerEngine::GetImportJobsInStates(TImportJobs *jobs, const std::vector<int> &states)
{
    if (!jobs)
        throw EAssertionFailed("Assertion failure");
    TOODBTransaction transaction(*FOODB);
    FOODB->GetSomeImportJobs(*jobs, states);
}

void TVeltoServerEngine::SaveImportHistory(TImportHistory *history)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->SaveImportHistory(history);
}

// Looks up each header by device input and start date. An entry's text is the header's zero-based
// position in the list, not an id: if just the third header is stored, under key 41, the result is
// the one entry "2" with 41. The caller must therefore keep the list's order until it has used the
// entries.
void TVeltoServerEngine::GetDuplicateHeaderIds(const TDeviceInputDataHeaders &headers, TDuplicates &duplicates)
{
    TOODBTransaction transaction(*FOODB);
    for (int i = 0; i < headers.Count(); ++i) {
        const auto &header = static_cast<const TDeviceInputDataHeader &>(*headers.GetItem(i));
        AddIfStored(duplicates, std::to_string(i),
                    StoredKey(*FOODB, &TDeviceInputDataHeader::StaticClass(), {"DeviceInputID", "StartDate"},
                              {header.GetDeviceInputID(), header.GetStartDate()}));
    }
}

// Works as GetDuplicateHeaderIds does, with the input time in place of the start date; the entry
// text is again the position in the list.
void TVeltoServerEngine::GetDuplicateSummaryIds(const TDeviceInputSummarys &summaries, TDuplicates &duplicates)
{
    TOODBTransaction transaction(*FOODB);
    for (int i = 0; i < summaries.Count(); ++i) {
        const auto &summary = static_cast<const TDeviceInputSummary &>(*summaries.GetItem(i));
        AddIfStored(duplicates, std::to_string(i),
                    StoredKey(*FOODB, &TDeviceInputSummary::StaticClass(), {"DeviceInputID", "InputTime"},
                              {summary.GetDeviceInputID(), summary.GetInputTime()}));
    }
}

// An event counts as stored when controller, event type and event time all match. Unlike the two
// methods above, the entry text is the incoming event's own id, not its position, so events that
// share an id cannot be told apart in the result.
void TVeltoServerEngine::CheckDuplicateAlarmsExist(const TCvEvents &events, TDuplicates &duplicates)
{
    TOODBTransaction transaction(*FOODB);
    for (int i = 0; i < events.Count(); ++i) {
        const auto &event = static_cast<const TCvEvent &>(*events.GetItem(i));
        AddIfStored(duplicates, std::to_string(event.GetEventID()),
                    StoredKey(*FOODB, &TCvEvent::StaticClass(), {"R3300ID", "EventTypeID", "EventTime"},
                              {event.GetR3300ID(), event.GetEventTypeID(), event.GetEventTime()}));
    }
}

// Samples written in bulk share their lower key half with others: a sample
// is addressed by both halves.
void TVeltoServerEngine::DeleteDeviceInputDetailsById(const std::vector<std::int64_t> &keys)
{
    TOODBTransaction transaction(*FOODB);
    const TItemClass detail = &TDeviceInputDataDetail::StaticClass();
    // The statement is built once, as it is the same for each key; just the two bound halves
    // change in the loop.
    const std::string sql = "DELETE FROM " + FOODB->GetTableName(detail) + " WHERE " +
                            FOODB->GetFieldName(detail, "DeviceInputDataDetailID") + " = :ID AND " +
                            FOODB->GetFieldName(detail, "PKEY2") + " = :ID2";
    // The deletes share one transaction, so a failure part of the way does not leave half of the
    // samples deleted. An empty key list deletes nothing.
    for (const std::int64_t key : keys) {
        const TSampleKey halves = SplitSampleKey(key);
        FOODB->ExecuteUpdateQuery(sql, {{"ID", halves.Key}, {"ID2", halves.Key2}});
    }
}

void TVeltoServerEngine::DeleteDeviceInputDataHeaders(TDeviceInputDataHeaders &headers)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->DeleteDeviceInputDataHeaders(headers);
}

// ---- the exporter's operations ----

void TVeltoServerEngine::GetEventsByReceivedDate(int r3300Id, TIntegerList &keys, TDateTime start, TDateTime end)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->GetEventsByReceivedDate(r3300Id, keys, start, end);
}

void TVeltoServerEngine::GetEventsByVeltoLoweredDate(int r3300Id, TIntegerList &keys, TDateTime start,
                                                     TDateTime end)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->GetEventsByVeltoLoweredDate(r3300Id, keys, start, end);
}

// Takes the first job in the order GetExportJobIds gives, copies it to the caller and deletes it.
// With the keys 7 and 9 stored, the call returns job 7 and leaves 9 for the next one. An empty
// queue returns false and leaves the caller's job untouched.
bool TVeltoServerEngine::PopExportControl(TExportJob &job)
{
    TOODBTransaction transaction(*FOODB);
    TIntegerList keys;
    FOODB->GetExportJobIds(keys);
    if (keys.Count() == 0)
        return false;
    // Copied before the delete and in the same transaction: if the read or the copy throws, the
    // job stays in the queue.
    job.Assign(*FOODB->GetExportJob(keys.Get(0)));
    FOODB->DeleteExportJob(keys.Get(0));
    return true;
}

void TVeltoServerEngine::DeleteExportRequest(TExportRequest &request)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->DeleteExportRequest(request);
}

void TVeltoServerEngine::GetExportRequestsInState(TExportRequests &requests, int exportState, bool withSubRecords)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->GetExportRequestsInState(requests, exportState, withSubRecords);
}

void TVeltoServerEngine::GetDeviceInputDataHeaders(int r3300Id, int stringNumber, TDateTime start, TDateTime end,
                                                   TDeviceInputDataHeaders &headers)
{
    // Headers by date range come from the alternative database alone. When it is disabled the call
    // raises, so that the caller does not take an unsupported request for a period without data.
    if (!FAltOODB->GetEnabled())
        throw Exception("Not Supported");
    FAltOODB->GetDeviceInputDataHeaders(r3300Id, stringNumber, start, end, headers);
}

// Collects the inputs of one string, for one device type or for a range of them, and returns the
// list sorted by string and block number.
void TVeltoServerEngine::GetDeviceInputsForMBStringFromDB(int r3300Id, int stringNumber, TDeviceInputs &inputs,
                                                          int deviceType)
{
    {
        TOODBTransaction transaction(*FOODB);
        // The value -2 stands for no single type: the codes 0 to 105 are asked for one after the
        // other, 106 queries into the same list. A type code above 105 has to be added to this
        // bound to be found.
        if (deviceType == -2) {
            for (int type = 0; type <= 105; ++type)
                FOODB->GetMBDevicesForMBString(r3300Id, stringNumber, type, inputs);
        } else {
            FOODB->GetMBDevicesForMBString(r3300Id, stringNumber, deviceType, inputs);
        }
    }
    // The type loop leaves the list grouped by device type, so it is sorted afterwards to bring
    // the inputs of one block together. This works on memory alone, hence after the transaction's
    // block.
    inputs.SetSortFields("MBStringNum,MBNum");
    inputs.Sort();
}

// ---- the report server's operations ----

void TVeltoServerEngine::GetReportUsageKeys(TIntegerList &keys)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->GetReportUsageKeys(keys);
}

// The caller owns the returned record, while the overload that takes a list returns a reference,
// which the caller must not delete.
std::unique_ptr<TReportUsage> TVeltoServerEngine::GetReportUsage(int key)
{
    TOODBTransaction transaction(*FOODB);
    return FOODB->GetReportUsage(key);
}

TReportUsage &TVeltoServerEngine::GetReportUsage(int key, TItems &list)
{
    TOODBTransaction transaction(*FOODB);
    return FOODB->GetReportUsage(key, list);
}

void TVeltoServerEngine::SaveReportUsage(TReportUsage &usage)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->SaveReportUsage(usage);
}

std::unique_ptr<TDeviceInputDataHeader> TVeltoServerEngine::GetDeviceInputHeaderByID(int key)
{
    TOODBTransaction transaction(*FOODB);
    return FOODB->GetDeviceInputHeaderByID(key);
}

// The same pair of forms as for report usages: an owned record here, a reference with the list
// overload below.
std::unique_ptr<TReportItem> TVeltoServerEngine::GetReportItemById(int key)
{
    TOODBTransaction transaction(*FOODB);
    return FOODB->GetReportItem(key);
}

TReportItem &TVeltoServerEngine::GetReportItemById(int key, TItems &list)
{
    TOODBTransaction transaction(*FOODB);
    return FOODB->GetReportItemById(key, list);
}

void TVeltoServerEngine::DeleteReportItem(int key)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->DeleteReportItem(key);
}

// The mode is passed on unchanged; just the keys are returned, and GetDeviceInputHeaderByID reads
// a single header by its key.
void TVeltoServerEngine::GetAllDeviceInputHeaderIDsByMode(TIntegerList &keys, const std::string &mode)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->GetAllDeviceInputHeaderIDsByMode(keys, mode);
}
