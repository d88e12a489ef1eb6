#include "protocol/uCvServerModule.h"

#include "model/events/uCvEvent.h"
#include "model/events/uCvEventType.h"
#include "model/sites/uSiteStatus.h"

namespace protocol {

namespace {

// A call that takes a monitor id and answers a Boolean that says nothing.
void MonitorCall(ICvRemoteProcClient &connection, std::string_view call, int r3300Id)
{
    connection.Call(
        call, [&](TCvParamWIndyCompression &w) { w.AddInteger(r3300Id); },
        [](TCvParamRIndyCompression &r) { r.GetBoolean(); });
}

// A call that takes the placeholder true and answers one Boolean.
bool PlaceholderBoolean(ICvRemoteProcClient &connection, std::string_view call)
{
    bool value = false;
    connection.Call(
        call, [](TCvParamWIndyCompression &w) { w.AddBoolean(true); },
        [&](TCvParamRIndyCompression &r) { value = r.GetBoolean(); });
    return value;
}

// An event sent on by e-mail: to an address, or to an SMS number through the
// server's e-mail gateway.
void SendEvent(ICvRemoteProcClient &connection, std::string_view call, const std::string &recipient, int eventId)
{
    connection.Call(
        call,
        [&](TCvParamWIndyCompression &w) {
            w.AddParam(recipient);
            w.AddInteger(eventId);
        },
        [](TCvParamRIndyCompression &r) { r.GetBoolean(); });
}

} // namespace

void TCvServerModule::GetCriticalEventIDList(TIntegerList &eventIds)
{
    FConnection->Call("RPC_GETCRITICALEVENTIDLIST", {},
                      [&](TCvParamRIndyCompression &r) { r.GetIntegers(eventIds); });
}

void TCvServerModule::GetEventsByID(const TIntegerList &eventIds, TCvEvents &list, bool withChildren)
{
    FConnection->Call(
        withChildren ? "RPC_GETEVENTSBYID" : "RPC_GETEVENTSBYID_WITHOUT_CHILDREN",
        [&](TCvParamWIndyCompression &w) { w.AddIntegers(eventIds); },
        [&](TCvParamRIndyCompression &r) { r.GetItems(list); });
}

void TCvServerModule::GetEventHistory(int r3300Id, TDateTime start, TDateTime end, int alarmType, int source,
                                      int severity, int stringState, int stringNumber, int monoblockNumber,
                                      int readingState, TIntegerList &eventIds)
{
    FConnection->Call(
        "RPC_GETEVENTHISTORY",
        [&](TCvParamWIndyCompression &w) {
            w.AddInteger(r3300Id);
            w.AddDateTime(start);
            w.AddDateTime(end);
            w.AddInteger(alarmType);
            w.AddInteger(source);
            w.AddInteger(severity);
            w.AddInteger(stringState);
            w.AddInteger(stringNumber);
            w.AddInteger(monoblockNumber);
            w.AddInteger(readingState);
        },
        [&](TCvParamRIndyCompression &r) {
            eventIds.Clear();
            r.GetIntegers(eventIds);
        });
}

void TCvServerModule::GetEventTypes(TCvEventTypes &list)
{
    FConnection->Call(
        "RPC_GETEVENTTYPES", [](TCvParamWIndyCompression &w) { w.AddBoolean(true); },
        [&](TCvParamRIndyCompression &r) { r.GetItems(list); });
}

void TCvServerModule::SetEventTypeNotify(int eventTypeId, bool notify)
{
    FConnection->RemoteProc("RPC_SETEVENTTYPENOTIFY", {TVariant(eventTypeId), TVariant(notify)});
}

void TCvServerModule::ClearEventV2(int eventId)
{
    MonitorCall(*FConnection, "RPC_CLEARALARM_V2", eventId);
}

void TCvServerModule::ClearMonitorAlarms(int r3300Id)
{
    MonitorCall(*FConnection, "CLEAR_MONITOR_ALARMS", r3300Id);
}

void TCvServerModule::ClearInputAlarms(int r3300Id)
{
    FConnection->Call("RPC_CLEARINPUTALARMS", [&](TCvParamWIndyCompression &w) { w.AddInteger(r3300Id); });
}

void TCvServerModule::ClearGeneralAlarms(int r3300Id)
{
    FConnection->Call("RPC_CLEARGENERALALARMS", [&](TCvParamWIndyCompression &w) { w.AddInteger(r3300Id); });
}

void TCvServerModule::GetR3kAlarmDetails(int r3300Id, TCvEvents &list, ICvRemoteProcClient &connection)
{
    TJobLock lock(connection);
    connection.Call(
        "GETCURRENTALARMS", [&](TCvParamWIndyCompression &w) { w.AddInteger(r3300Id); },
        [&](TCvParamRIndyCompression &r) { r.GetItems(list); });
}

void TCvServerModule::EmailEvent(const std::string &emailAddress, int eventId)
{
    SendEvent(*FConnection, "RPC_EMAILEVENT", emailAddress, eventId);
}

void TCvServerModule::SMSEventViaEmail(const std::string &smsNumber, int eventId)
{
    SendEvent(*FConnection, "RPC_SMSEVENT", smsNumber, eventId);
}

void TCvServerModule::RequestEventCache()
{
    PlaceholderBoolean(*FConnection, "RPC_REQUEST_EVENT_CACHE");
}

bool TCvServerModule::GetAlarmsMethod()
{
    return PlaceholderBoolean(*FConnection, "RPC_GETALARMSMETHOD");
}

void TCvServerModule::GetStatusCache(TDateTime since, TSiteStatuses &list, ICvRemoteProcClient &connection)
{
    TJobLock lock(connection);
    connection.Call(
        "RPC_GETSTATUSCACHE", [&](TCvParamWIndyCompression &w) { w.AddDateTime(since); },
        [&](TCvParamRIndyCompression &r) { r.GetItems(list); });
}

TDateTime TCvServerModule::GetStatusCacheLastUpdate()
{
    TDateTime lastUpdate;
    FConnection->Call(
        "RPC_GETSTATUSCACHE_LASTUPDATE", [](TCvParamWIndyCompression &w) { w.AddBoolean(true); },
        [&](TCvParamRIndyCompression &r) { lastUpdate = r.GetDateTime(); });
    return lastUpdate;
}

bool TCvServerModule::GetEmailNotificationsEnabled()
{
    return PlaceholderBoolean(*FConnection, "RPC_GET_EMAIL_NOTIFICATIONS_ENABLED");
}

} // namespace protocol
