// Record queries of events, event types and notes, planner events, users,
// passwords, access levels and rights, persistent actions, configuration
// records, server activity, reports, export and import jobs, site logs.

#include "uVeltoServerOODB.h"

#include "uCvEvent.h"
#include "uExportJob.h"
#include "uExportRequest.h"
#include "uImportHistory.h"
#include "uImportJob.h"
#include "uOODBQuery.h"
#include "uReportItem.h"
#include "uReportUsage.h"
#include "uvpEventItem.h"

using namespace OODBQuery;

// ---- events, event types and notes ----

void TVeltoServerOODB::GetEventsByReceivedDate(int r3300Id, TIntegerList &keys, TDateTime start, TDateTime end)
{
    KeyQuery(Access(), &TCvEvent::StaticClass(),
             TOODBFilter()
                 .And("R3300ID", ifEquals, r3300Id)
                 .And("LocalTime", ifGreaterThanEqual, start)
                 .And("LocalTime", ifLessThanEqual, end),
             keys);
}

void TVeltoServerOODB::GetEventsByVeltoLoweredDate(int r3300Id, TIntegerList &keys, TDateTime start, TDateTime end)
{
    KeyQuery(Access(), &TCvEvent::StaticClass(),
             TOODBFilter()
                 .And("R3300ID", ifEquals, r3300Id)
                 .And("VeltoLowerTime", ifGreaterThanEqual, start)
                 .And("VeltoLowerTime", ifLessThanEqual, end),
             keys);
}

void TVeltoServerOODB::DeleteEvents(TCvEvents &list)
{
    DeleteList(Access(), list);
}

// ---- planner events ----

// The resource condition holds for both groups: an event of another
// resource that repeats into the period is not one of this resource's.
void TVeltoServerOODB::GetVpEventIDsByResourceID(TIntegerList &keys, int resourceId, TDateTime start, TDateTime end)
{
    const bool byResource = resourceId > 0;
    TOODBFilter filter;
    if (byResource)
        filter.Add(fjAnd, "ResourceID", ifEquals, resourceId, true, false);
    filter.Add(fjAnd, "StartTime", ifGreaterThanEqual, start, !byResource, false)
        .Add(fjAnd, "EndTime", ifLessThanEqual, end, false, true);
    if (byResource)
        filter.Add(fjOr, "ResourceID", ifEquals, resourceId, true, false);
    filter.Add(byResource ? fjAnd : fjOr, "RepeatCode", ifGreaterThanEqual, 0, !byResource, false)
        .Add(fjAnd, "RepeatRangeEnd", ifGreaterThanEqual, start, false, true);
    KeyQuery(Access(), &TvpEventItem::StaticClass(), filter, keys);
}

// ---- reports ----

std::unique_ptr<TReportItem> TVeltoServerOODB::GetReportItem(int key)
{
    return LoadByKey<TReportItem>(Access(), key);
}

TReportItem &TVeltoServerOODB::GetReportItemById(int key, TItems &list)
{
    return LoadByKey<TReportItem>(Access(), key, list);
}

void TVeltoServerOODB::DeleteReportItem(int key)
{
    DeleteByKey<TReportItem>(Access(), key);
}

void TVeltoServerOODB::GetReportUsageKeys(TIntegerList &keys)
{
    KeyQuery(Access(), &TReportUsage::StaticClass(), TOODBFilter().And("ReportUsageID", ifNotEqual, -1), keys);
}

std::unique_ptr<TReportUsage> TVeltoServerOODB::GetReportUsage(int key)
{
    return LoadByKey<TReportUsage>(Access(), key);
}

TReportUsage &TVeltoServerOODB::GetReportUsage(int key, TItems &list)
{
    return LoadByKey<TReportUsage>(Access(), key, list);
}

void TVeltoServerOODB::SaveReportUsage(TReportUsage &usage)
{
    Save(Access(), usage);
}

// ---- export jobs and requests ----

std::unique_ptr<TExportJob> TVeltoServerOODB::GetExportJob(int key)
{
    return LoadByKey<TExportJob>(Access(), key);
}

void TVeltoServerOODB::GetExportJobIds(TIntegerList &keys)
{
    KeyQuery(Access(), &TExportJob::StaticClass(), TOODBFilter().And("ExportJobID", ifGreaterThanEqual, 0), keys);
}

void TVeltoServerOODB::DeleteExportJob(int key)
{
    DeleteByKey<TExportJob>(Access(), key);
}

void TVeltoServerOODB::GetExportRequestsInState(TExportRequests &list, int exportState, bool withSubRecords)
{
    LoadByFilter(Access(), &TExportRequest::StaticClass(), TOODBFilter().And("ExportState", ifEquals, exportState),
                 list, !withSubRecords);
}

void TVeltoServerOODB::DeleteExportRequest(TExportRequest &request)
{
    DeleteRecord(Access(), request);
}

// ---- import jobs and history ----

void TVeltoServerOODB::GetSomeImportJobs(TImportJobs &list, const std::vector<int> &states)
{
    TOODBFilter filter;
    for (int state : states)
        filter.Or("State", ifEquals, state);
    LoadByFilter(Access(), &TImportJob::StaticClass(), filter, list);
}

void TVeltoServerOODB::DeleteImportJob(int key)
{
    DeleteByKey<TImportJob>(Access(), key);
}

void TVeltoServerOODB::SaveImportHistory(TImportHistory *history)
{
    if (!history)
        throw EAssertionFailed("Assertion failure");
    Save(Access(), *history);
}
