// Record queries of events, event types and notes, planner events, users,
// passwords, access levels and rights, persistent actions, configuration
// records, server activity, reports, export and import jobs, site logs.

#include "server/engine/uVeltoServerOODB.h"

#include "KroShare/uVeltoConstants.h"
#include "KroShare/uvpEventItem.h"
#include "model/events/uCvEvent.h"
#include "model/events/uCvEventType.h"
#include "model/events/uCvNote.h"
#include "model/jobs/uExportJob.h"
#include "model/jobs/uExportRequest.h"
#include "model/jobs/uImportHistory.h"
#include "model/jobs/uImportJob.h"
#include "model/jobs/uPersistentAction.h"
#include "model/jobs/uReportItem.h"
#include "model/jobs/uReportUsage.h"
#include "model/settings/uServerActivity.h"
#include "model/sites/uFailureType.h"
#include "model/sites/uSiteLog.h"
#include "model/sites/uSystemConfiguration.h"
#include "model/users/uAccessLevel.h"
#include "model/users/uCvUser.h"
#include "model/users/uUserPassword.h"
#include "model/users/uVeltoAction.h"
#include "model/users/uVeltoActionSetting.h"
#include "server/engine/uOODBQuery.h"

namespace server {

using namespace OODBQuery;

namespace {

// Event queries take the class descriptor of TCvEvent through this helper; KeyQuery expects a
// pointer to the descriptor, not an event object.
TItemClass EventClass()
{
    return &TCvEvent::StaticClass();
}

// Builds an owned string from the view, so that a filter value does not depend on the storage
// behind the state code.
std::string StateCode(std::string_view code)
{
    return std::string(code);
}

// Jobs and report items of one user (every user's for an empty name)
// requested since a time.
TOODBFilter RequestedSince(const char *userProperty, const std::string &userName, TDateTime since)
{
    // The user property is a parameter because the classes spell it differently: report items pass
    // "Username", export and import jobs pass "UserName".
    TOODBFilter filter;
    // Without a name only the time condition remains. For the name "ann" the filter reads name =
    // "ann" and RequestTime >= since; for an empty name it is just RequestTime >= since.
    if (!userName.empty())
        filter.And(userProperty, ifEquals, userName);
    // The time condition is added in both cases, so the returned filter is never empty. A request
    // made exactly at since is included.
    return filter.And("RequestTime", ifGreaterThanEqual, since);
}

// State = the first or ... or State = the last.
TOODBFilter InStates(const std::vector<int> &states)
{
    // For the states 1 and 3 the result is State = 1 or State = 3. An empty vector gives an empty
    // filter, which puts no limit on the records, so both callers return early before they get
    // here with no states.
    TOODBFilter filter;
    for (int state : states)
        filter.Or("State", ifEquals, state);
    return filter;
}

} // namespace

// ---- events, event types and notes ----

void TVeltoServerOODB::BuildCriticalEventIDList(TIntegerList &keys)
{
    // An event qualifies when its current state is one of the five listed codes. The codes P, H
    // and F, which other queries in this file use, are left out, so pending and historic events do
    // not appear here.
    KeyQuery(Access(), EventClass(),
             TOODBFilter().AndAnyOf("CurrentEventStateMode",
                                    {StateCode(EventStateN), StateCode(EventStateS), StateCode(EventStateD),
                                     StateCode(EventStateA), StateCode(EventStateC)}),
             keys);
}

// The caller owns the returned event. The flag is negated on the way because the loader's last
// argument has the opposite sense: it is true when the sub-records are to be left out.
std::unique_ptr<TCvEvent> TVeltoServerOODB::GetEvent(int key, bool withSubRecords)
{
    return LoadByKey<TCvEvent>(Access(), key, !withSubRecords);
}

// Here the event is placed in the list, and the reference points at that entry. It must not be
// used once the list has dropped the event.
TCvEvent &TVeltoServerOODB::GetEvent(int key, TItems &list, bool withSubRecords)
{
    return LoadByKey<TCvEvent>(Access(), key, list, !withSubRecords);
}

void TVeltoServerOODB::GetEventKeysForEventState(int r3300Id, int eventTypeId, const std::string &mode,
                                                 int monitorType, TIntegerList &keys)
{
    // Each of the three ids narrows the result only if it is a real value; one that means "any"
    // adds no condition. The filter can therefore still be empty after this chain.
    TOODBFilter filter;
    filter.AndUnlessAny("R3300ID", r3300Id)
        .AndUnlessAny("EventTypeID", eventTypeId)
        .AndUnlessAny("MonitorType", monitorType);
    // "ALL" is compared exactly and switches the state condition off. Any other text, an empty one
    // included, is matched against the stored state code.
    if (mode != "ALL")
        filter.And("CurrentEventStateMode", ifEquals, mode);
    // If all the selectors were left open, the filter has no condition yet. This one gives the
    // query something to carry and excludes nothing but an event with the key -1.
    if (filter.IsEmpty())
        filter.And("EventID", ifNotEqual, -1);
    KeyQuery(Access(), EventClass(), filter, keys);
}

// Finds events in state P whose PendingStart has been reached. An event whose PendingStart equals
// the given time already counts as due, while one that starts later is left for a subsequent call.
void TVeltoServerOODB::GetPendingEventKeys(int r3300Id, int eventSource, TDateTime time, TIntegerList &keys)
{
    KeyQuery(Access(), EventClass(),
             TOODBFilter()
                 .AndUnlessAny("R3300ID", r3300Id)
                 .AndUnlessAny("EventSource", eventSource)
                 .And("CurrentEventStateMode", ifEquals, StateCode(EventStateP))
                 .And("PendingStart", ifLessThanEqual, time),
             keys);
}

// Both ends of the period are included, and both are compared with the same time property. The ids
// and states in between narrow the result only when they are not the "any" value, so a call with
// all of them open returns every event of the period.
void TVeltoServerOODB::GetEventHistory(int r3300Id, int timeKind, TDateTime start, TDateTime end,
                                       int veltoAlarmTypeId, int eventSource, int severity, int stringState,
                                       int stringNumber, int monoblockNumber, int readingState, TIntegerList &keys)
{
    // 1 selects MonitorTime and 2 selects EventTime; any other number falls through to LocalTime,
    // so an unknown kind is not an error. The same event can fall inside the period by one of
    // these times and outside it by another.
    const char *const timeProperty = timeKind == 1 ? "MonitorTime" : timeKind == 2 ? "EventTime" : "LocalTime";
    KeyQuery(Access(), EventClass(),
             TOODBFilter()
                 .And(timeProperty, ifGreaterThanEqual, start)
                 .AndUnlessAny("R3300ID", r3300Id)
                 .AndUnlessAny("VeltoAlarmTypeId", veltoAlarmTypeId)
                 .AndUnlessAny("EventSource", eventSource)
                 .AndUnlessAny("Severity", severity)
                 .AndUnlessAny("StringState", stringState)
                 .AndUnlessAny("StringNumber", stringNumber)
                 .AndUnlessAny("MonoblockNumber", monoblockNumber)
                 .AndUnlessAny("ReadingState", readingState)
                 .And(timeProperty, ifLessThanEqual, end),
             keys);
}

// Limited to state H, unlike GetEventHistory, which accepts every state. The period is compared
// with EventTime and includes both ends.
void TVeltoServerOODB::GetHistoricEvents(TIntegerList &keys, int r3300Id, TDateTime start, TDateTime end,
                                         int eventSource, int veltoAlarmTypeId)
{
    KeyQuery(Access(), EventClass(),
             TOODBFilter()
                 .And("CurrentEventStateMode", ifEquals, StateCode(EventStateH))
                 .AndUnlessAny("VeltoAlarmTypeId", veltoAlarmTypeId)
                 .AndUnlessAny("EventSource", eventSource)
                 .AndUnlessAny("R3300ID", r3300Id)
                 .And("EventTime", ifGreaterThanEqual, start)
                 .And("EventTime", ifLessThanEqual, end),
             keys);
}

// With includeHistoric set, events of every state are returned, not just historic ones. Without
// it, the states H and F are both left out.
void TVeltoServerOODB::GetEventIDsByDate(TIntegerList &keys, int r3300Id, TDateTime start, TDateTime end,
                                         int eventTypeId, bool includeHistoric)
{
    TOODBFilter filter;
    filter.AndUnlessAny("EventTypeID", eventTypeId);
    // The two inequalities must be joined by "and". Joined by "or" they would let everything
    // through, since an event in state H differs from F and one in state F differs from H. The
    // unbraced if covers the whole chained statement.
    if (!includeHistoric)
        filter.And("CurrentEventStateMode", ifNotEqual, StateCode(EventStateH))
            .And("CurrentEventStateMode", ifNotEqual, StateCode(EventStateF));
    filter.AndUnlessAny("R3300ID", r3300Id)
        .And("EventTime", ifGreaterThanEqual, start)
        .And("EventTime", ifLessThanEqual, end);
    KeyQuery(Access(), EventClass(), filter, keys);
}

// Received means LocalTime here. The controller id is compared as it is, without the "any"
// handling of the neighbouring queries, so a real id has to be passed. Both ends of the period are
// included.
void TVeltoServerOODB::GetEventsByReceivedDate(int r3300Id, TIntegerList &keys, TDateTime start, TDateTime end)
{
    KeyQuery(Access(), &TCvEvent::StaticClass(),
             TOODBFilter()
                 .And("R3300ID", ifEquals, r3300Id)
                 .And("LocalTime", ifGreaterThanEqual, start)
                 .And("LocalTime", ifLessThanEqual, end),
             keys);
}

// Same shape as GetEventsByReceivedDate, but measured by VeltoLowerTime. The controller id is
// again matched exactly.
void TVeltoServerOODB::GetEventsByVeltoLoweredDate(int r3300Id, TIntegerList &keys, TDateTime start, TDateTime end)
{
    KeyQuery(Access(), &TCvEvent::StaticClass(),
             TOODBFilter()
                 .And("R3300ID", ifEquals, r3300Id)
                 .And("VeltoLowerTime", ifGreaterThanEqual, start)
                 .And("VeltoLowerTime", ifLessThanEqual, end),
             keys);
}

// Goes straight to the record store: nothing in this method looks at the event's state or starts
// any follow-up work. A caller that needs such work has to do it separately.
void TVeltoServerOODB::SaveEventWithoutProcessing(TCvEvent &event)
{
    Save(Access(), event);
}

void TVeltoServerOODB::SaveEventsWithoutProcessing(TCvEvents &list)
{
    SaveList(Access(), list);
}

void TVeltoServerOODB::DeleteEvents(TCvEvents &list)
{
    DeleteList(Access(), list);
}

void TVeltoServerOODB::GetEventTypes(TCvEventTypes &list)
{
    LoadAll(Access(), list);
}

// Loads the whole type record to read one flag. The temporary record lives until the end of the
// statement, which is long enough because the flag is returned by value. An unknown id ends in the
// loader's exception, not in false.
bool TVeltoServerOODB::GetEventTypeNotify(int eventTypeId)
{
    return LoadByKey<TCvEventType>(Access(), eventTypeId)->GetNotify();
}

// The type is looked for by a query rather than loaded by key, so that a
// missing type gets this call's own message instead of the loader's.
void TVeltoServerOODB::SetEventTypeNotify(int eventTypeId, bool notify)
{
    // One access object serves both the lookup and the save.
    TKroItemAccess &access = Access();
    const std::unique_ptr<TCvEventType> type =
        FirstMatch<TCvEventType>(access, TOODBFilter().And("CvEventTypeID", ifEquals, eventTypeId));
    // FirstMatch reports a missing record as a null pointer, so this test has to come before any
    // use of the type.
    if (!type)
        throw Exception("The EventType " + std::to_string(eventTypeId) + " does not exist");
    // When the flag already has the wanted value, the record is left alone and no write is made.
    // Repeating the same call therefore costs a query but no update.
    if (type->GetNotify() == notify)
        return;
    type->SetNotify(notify);
    Save(access, *type);
}

std::unique_ptr<TCvNote> TVeltoServerOODB::GetNote(int key)
{
    return LoadByKey<TCvNote>(Access(), key);
}

TCvNote &TVeltoServerOODB::GetNote(int key, TItems &list)
{
    return LoadByKey<TCvNote>(Access(), key, list);
}

void TVeltoServerOODB::SaveNote(TCvNote &note)
{
    Save(Access(), note);
}

// ---- planner events ----

// The resource condition holds for both groups: an event of another
// resource that repeats into the period is not one of this resource's.
void TVeltoServerOODB::GetVpEventIDsByResourceID(TIntegerList &keys, int resourceId, TDateTime start, TDateTime end)
{
    // Only a positive id selects a resource; 0 and negative ids return the planner events of all
    // resources. The flag also decides which condition opens each bracketed group below.
    const bool byResource = resourceId > 0;
    // The last two arguments of Add open and close a bracket. For resource 5 the filter is
    // (ResourceID = 5 and StartTime >= start and EndTime <= end) or (ResourceID = 5 and RepeatCode
    // >= 0 and RepeatRangeEnd >= start). Without a resource, both ResourceID conditions disappear
    // and the rest stays the same.
    TOODBFilter filter;
    if (byResource)
        filter.Add(fjAnd, "ResourceID", ifEquals, resourceId, true, false);
    // StartTime opens the first group only if ResourceID has not done so already. EndTime closes
    // it in either case, so the brackets stay balanced.
    filter.Add(fjAnd, "StartTime", ifGreaterThanEqual, start, !byResource, false)
        .Add(fjAnd, "EndTime", ifLessThanEqual, end, false, true);
    if (byResource)
        filter.Add(fjOr, "ResourceID", ifEquals, resourceId, true, false);
    // If ResourceID has opened the second group, it already carries the "or", and this condition
    // has to continue with "and". Otherwise this condition both carries the "or" and opens the
    // bracket. A change to one of the two choices needs the matching change in the other.
    filter.Add(byResource ? fjAnd : fjOr, "RepeatCode", ifGreaterThanEqual, 0, !byResource, false)
        .Add(fjAnd, "RepeatRangeEnd", ifGreaterThanEqual, start, false, true);
    KeyQuery(Access(), &TvpEventItem::StaticClass(), filter, keys);
}

// Takes the keys that GetVpEventIDsByResourceID collects and adds the matching planner events to
// the list.
void TVeltoServerOODB::GetVpEventsByID(const TIntegerList &keys, TvpEventItems &list)
{
    LoadKeys(Access(), &TvpEventItem::StaticClass(), keys, list);
}

void TVeltoServerOODB::SaveVpEvents(TvpEventItems &list)
{
    SaveList(Access(), list);
}

void TVeltoServerOODB::DeleteVpEvents(TvpEventItems &list)
{
    DeleteList(Access(), list);
}

// ---- users, passwords, access levels and rights ----

void TVeltoServerOODB::GetUsers(TCvUsers &list)
{
    LoadAll(Access(), list);
}

void TVeltoServerOODB::SaveUser(TCvUser &user)
{
    Save(Access(), user);
}

void TVeltoServerOODB::DeleteUser(TCvUser &user)
{
    DeleteRecord(Access(), user);
}

void TVeltoServerOODB::GetPasswords(TUserPasswords &list)
{
    LoadAll(Access(), list);
}

std::unique_ptr<TUserPassword> TVeltoServerOODB::GetPassword(int key)
{
    return LoadByKey<TUserPassword>(Access(), key);
}

TUserPassword &TVeltoServerOODB::GetPassword(int key, TItems &list)
{
    return LoadByKey<TUserPassword>(Access(), key, list);
}

void TVeltoServerOODB::SetPassword(TUserPassword &password)
{
    Save(Access(), password);
}

void TVeltoServerOODB::DeletePassword(TUserPassword &password)
{
    DeleteRecord(Access(), password);
}

void TVeltoServerOODB::GetAccessLevels(TAccessLevels &list)
{
    LoadAll(Access(), list);
}

// Copies the loaded record into the caller's object, and the loaded one is destroyed at the end of
// the statement. If the load throws, Assign is not reached and the caller's object keeps its
// contents.
void TVeltoServerOODB::GetAccessLevel(int key, TAccessLevel &level)
{
    level.Assign(*LoadByKey<TAccessLevel>(Access(), key));
}

// A name without a match gives -1, the value OnlyMatch uses for "not found". Callers must check
// for it before they use the result as a key.
int TVeltoServerOODB::GetAccessLevelIdByName(const std::string &name)
{
    return OnlyMatch(Access(), &TAccessLevel::StaticClass(), TOODBFilter().And("Name", ifEquals, name));
}

void TVeltoServerOODB::SetAccessLevel(TAccessLevel &level)
{
    Save(Access(), level);
}

void TVeltoServerOODB::SetAccessLevels(TAccessLevels &list)
{
    SaveList(Access(), list);
}

// Works from the class and the key alone, so the caller needs no loaded access level.
void TVeltoServerOODB::DeleteAccessLevel(int key)
{
    DeleteKeyDirectly(Access(), &TAccessLevel::StaticClass(), key);
}

void TVeltoServerOODB::GetVeltoActions(TVeltoActions &list)
{
    LoadAll(Access(), list);
}

void TVeltoServerOODB::SetVeltoAction(TVeltoAction &action)
{
    Save(Access(), action);
}

void TVeltoServerOODB::SetVeltoActions(TVeltoActions &list)
{
    SaveList(Access(), list);
}

void TVeltoServerOODB::DeleteVeltoAction(TVeltoAction &action)
{
    DeleteRecord(Access(), action);
}

void TVeltoServerOODB::GetVeltoActionSettings(TVeltoActionSettings &list)
{
    LoadAll(Access(), list);
}

// Returns just the settings that belong to one access level; the overload without an id loads
// those of all levels.
void TVeltoServerOODB::GetVeltoActionSettings(TVeltoActionSettings &list, int accessLevelId)
{
    LoadByFilter(Access(), &TVeltoActionSetting::StaticClass(),
                 TOODBFilter().And("AccessLevelID", ifEquals, accessLevelId), list);
}

// Like GetAccessLevel, this fills an object that the caller already has, and leaves it unchanged
// if the load throws.
void TVeltoServerOODB::GetVeltoActionSetting(int key, TVeltoActionSetting &setting)
{
    setting.Assign(*LoadByKey<TVeltoActionSetting>(Access(), key));
}

void TVeltoServerOODB::SetVeltoActionSetting(TVeltoActionSetting &setting)
{
    Save(Access(), setting);
}

void TVeltoServerOODB::SetVeltoActionSettings(TVeltoActionSettings &list)
{
    SaveList(Access(), list);
}

void TVeltoServerOODB::DeleteVeltoActionSetting(TVeltoActionSetting &setting)
{
    DeleteRecord(Access(), setting);
}

// ---- persistent actions, configuration records, server activity ----

void TVeltoServerOODB::GetActions(const std::string &queueId, TPersistentActions &list)
{
    LoadByFilter(Access(), &TPersistentAction::StaticClass(), TOODBFilter().And("QueueID", ifEquals, queueId),
                 list);
}

void TVeltoServerOODB::SaveAction(TPersistentAction &action)
{
    Save(Access(), action);
}

void TVeltoServerOODB::SaveActions(TPersistentActions &list)
{
    SaveList(Access(), list);
}

void TVeltoServerOODB::DeleteAction(TPersistentAction &action)
{
    DeleteRecord(Access(), action);
}

void TVeltoServerOODB::GetSystemConfig(TSystemConfigurations &list)
{
    LoadAll(Access(), list);
}

// Returns a null pointer when no record has this name, so a caller that wants a default value must
// test the result first.
std::unique_ptr<TSystemConfiguration> TVeltoServerOODB::GetSystemConfigItem(const std::string &name)
{
    return FirstMatch<TSystemConfiguration>(Access(), TOODBFilter().And("Name", ifEquals, name));
}

void TVeltoServerOODB::SetSystemConfig(TSystemConfiguration &item)
{
    Save(Access(), item);
}

void TVeltoServerOODB::SetSystemConfigs(TSystemConfigurations &list)
{
    SaveList(Access(), list);
}

void TVeltoServerOODB::SaveServerActivity(TServerActivity &activity)
{
    Save(Access(), activity);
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

// No states selects no records: an empty filter would select them all.
void TVeltoServerOODB::GetSomeReportItems(TReportItems &list, const std::vector<int> &states)
{
    // Needed because InStates turns an empty vector into an empty filter. The list is left as it
    // was.
    if (states.empty())
        return;
    LoadByFilter(Access(), &TReportItem::StaticClass(), InStates(states), list);
}

// An empty user name returns the report items of all users since the given time, as described at
// RequestedSince.
void TVeltoServerOODB::GetReportItemsForUser(TReportItems &list, const std::string &userName, TDateTime since)
{
    LoadByFilter(Access(), &TReportItem::StaticClass(), RequestedSince("Username", userName, since), list);
}

void TVeltoServerOODB::SaveReportItem(TReportItem &item)
{
    Save(Access(), item);
}

void TVeltoServerOODB::DeleteReportItem(int key)
{
    DeleteByKey<TReportItem>(Access(), key);
}

// The condition on the key is there to select every usage record; only a key of -1 would be left
// out.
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

void TVeltoServerOODB::SaveExportJob(TExportJob &job)
{
    Save(Access(), job);
}

std::unique_ptr<TExportJob> TVeltoServerOODB::GetExportJob(int key)
{
    return LoadByKey<TExportJob>(Access(), key);
}

void TVeltoServerOODB::GetAllExportJobs(TExportJobs &list)
{
    LoadAll(Access(), list);
}

// The name is matched against "UserName", the spelling the job classes use, not the "Username" of
// report items. Passing the wrong spelling would name a property the class does not have.
void TVeltoServerOODB::GetExportJobsForUser(TExportJobs &list, const std::string &userName, TDateTime since)
{
    LoadByFilter(Access(), &TExportJob::StaticClass(), RequestedSince("UserName", userName, since), list);
}

// Accepts the key 0, while GetExportRequestIds below starts at 1. The two conditions are not
// interchangeable.
void TVeltoServerOODB::GetExportJobIds(TIntegerList &keys)
{
    KeyQuery(Access(), &TExportJob::StaticClass(), TOODBFilter().And("ExportJobID", ifGreaterThanEqual, 0), keys);
}

void TVeltoServerOODB::DeleteExportJob(int key)
{
    DeleteByKey<TExportJob>(Access(), key);
}

void TVeltoServerOODB::SaveExportRequest(TExportRequest &request)
{
    Save(Access(), request);
}

void TVeltoServerOODB::GetExportRequestIds(TIntegerList &keys)
{
    KeyQuery(Access(), &TExportRequest::StaticClass(), TOODBFilter().And("ExportRequestID", ifGreaterThan, 0),
             keys);
}

// The flag is negated for the same reason as in GetEvent: the loader is told what to leave out.
// Without sub-records only the request records themselves are read.
void TVeltoServerOODB::GetExportRequestsById(const TIntegerList &keys, TExportRequests &list, bool withSubRecords)
{
    LoadKeys(Access(), &TExportRequest::StaticClass(), keys, list, !withSubRecords);
}

// Combines query and load in one call for requests whose ExportState equals the given value. No
// value is treated as "any state".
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

void TVeltoServerOODB::SaveImportJob(TImportJob &job)
{
    Save(Access(), job);
}

std::unique_ptr<TImportJob> TVeltoServerOODB::GetImportJob(int key)
{
    return LoadByKey<TImportJob>(Access(), key);
}

void TVeltoServerOODB::GetAllImportJobs(TImportJobs &list)
{
    LoadAll(Access(), list);
}

// Uses the same filter as the export jobs of a user, including the rule that an empty name means
// every user.
void TVeltoServerOODB::GetImportJobsForUser(TImportJobs &list, const std::string &userName, TDateTime since)
{
    LoadByFilter(Access(), &TImportJob::StaticClass(), RequestedSince("UserName", userName, since), list);
}

void TVeltoServerOODB::GetSomeImportJobs(TImportJobs &list, const std::vector<int> &states)
{
    // The same guard as in GetSomeReportItems: without it, a call with no states would load every
    // import job.
    if (states.empty())
        return;
    LoadByFilter(Access(), &TImportJob::StaticClass(), InStates(states), list);
}

void TVeltoServerOODB::DeleteImportJob(int key)
{
    DeleteByKey<TImportJob>(Access(), key);
}

void TVeltoServerOODB::GetImportHistoryIds(TIntegerList &keys)
{
    KeyQuery(Access(), &TImportHistory::StaticClass(), TOODBFilter().And("ImportHistoryID", ifNotEqual, -1), keys);
}

std::unique_ptr<TImportHistory> TVeltoServerOODB::GetImportHistory(int key)
{
    return LoadByKey<TImportHistory>(Access(), key);
}

TImportHistory &TVeltoServerOODB::GetImportHistory(int key, TItems &list)
{
    return LoadByKey<TImportHistory>(Access(), key, list);
}

// Takes a pointer, unlike the other save methods here, and therefore has to rule out null itself.
// The check comes before the store is touched, so a null history raises the assertion error and
// nothing is written.
void TVeltoServerOODB::SaveImportHistory(TImportHistory *history)
{
    if (!history)
        throw EAssertionFailed("Assertion failure");
    Save(Access(), *history);
}

void TVeltoServerOODB::DeleteImportHistory(int key)
{
    DeleteKeyDirectly(Access(), &TImportHistory::StaticClass(), key);
}

// ---- site logs and failure types ----

std::unique_ptr<TSiteLog> TVeltoServerOODB::GetSiteLog(int key)
{
    return LoadByKey<TSiteLog>(Access(), key);
}

// Both ends of the period are included, and the controller id is matched exactly. A log stamped
// precisely at the boundary of two adjoining periods is returned for both of them.
void TVeltoServerOODB::GetSiteLogs(int r3300Id, TSiteLogs &list, TDateTime start, TDateTime end)
{
    LoadByFilter(Access(), &TSiteLog::StaticClass(),
                 TOODBFilter()
                     .And("R3300ID", ifEquals, r3300Id)
                     .And("Timestamp", ifGreaterThanEqual, start)
                     .And("Timestamp", ifLessThanEqual, end),
                 list);
}

void TVeltoServerOODB::SaveSiteLog(TSiteLog &log)
{
    Save(Access(), log);
}

void TVeltoServerOODB::DeleteSiteLog(int key)
{
    DeleteKeyDirectly(Access(), &TSiteLog::StaticClass(), key);
}

void TVeltoServerOODB::GetSiteLogFailureTypes(TFailureTypes &list)
{
    LoadAll(Access(), list);
}

// The name must match exactly. A null result means that there is no such failure type, which lets
// a caller create one and store it with SaveSiteLogFailureType.
std::unique_ptr<TFailureType> TVeltoServerOODB::GetSiteLogFailureType(const std::string &failureName)
{
    return FirstMatch<TFailureType>(Access(), TOODBFilter().And("FailureName", ifEquals, failureName));
}

void TVeltoServerOODB::SaveSiteLogFailureType(TFailureType &failureType)
{
    Save(Access(), failureType);
}

} // namespace server
