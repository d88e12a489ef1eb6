// Engine operations on stored events: key queries, loads, saves without
// alarm processing, alarm counts, event types and their notify flags, the
// users' notification lists, planner events and the first and last times of
// a controller's data.
//
// Engine operations that notify people of an event: one e-mail drop file
// for the e-mail dispatcher, to the users' automatic lists, a site's own
// addresses or the addresses a user gives.

#include "server/engine/uEngineEvents.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uVeltoConstants.h"
#include "KroShare/uvpEventItem.h"
#include "model/events/uCvEvent.h"
#include "model/events/uCvEventType.h"
#include "model/rules/uCvEventUtils.h"
#include "model/users/uCvUser.h"
#include "server/engine/uGlobalDataCache.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/engine/uVeltoServerOODB.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "server/state/uSimpleMail.h"
#include "server/state/uSiteEmails.h"

#include <cmath>

namespace server {

namespace {

// The event groups whose alarms the dashboard counts.
constexpr int CountedEventGroups[] = {1, 2, 4, 6, 7};

// Gives the lowest or highest EventTime stored for one controller. A controller without events
// gives an empty variant, which becomes a default TDateTime; GetDatabaseEntryDateRange compares
// with that value to tell "no events" from a real time.
TDateTime EventTimeAggregate(TVeltoServerOODB &oodb, TAggregate aggregate, int r3300Id)
{
    TOODBTransaction transaction(oodb);
    const TVariant time =
        oodb.ExecSQLAggregate(aggregate, &TCvEvent::StaticClass(), "EventTime", "WHERE R3300ID = :ID",
                              {{"ID", r3300Id}});
    return time.IsEmpty() ? TDateTime() : TDateTime(time.AsDouble());
}

} // namespace

// ---- key queries and counts ----

void TEngineEvents::GetEventHistory(int r3300Id, int timeField, TDateTime from, TDateTime to, int alarmTypeId,
                                         int eventSource, int severity, int stringState, int stringNumber,
                                         int monoblockNumber, int readingState, TIntegerList &keys)
{
    // The transaction object lives to the end of the method, so the query runs wholly inside it.
    // The other key queries below follow the same pattern.
    TOODBTransaction transaction(FOODB);
    FOODB.GetEventHistory(r3300Id, timeField, from, to, alarmTypeId, eventSource, severity, stringState,
                           stringNumber, monoblockNumber, readingState, keys);
}

void TEngineEvents::GetHistoricEvents(TIntegerList &keys, int r3300Id, TDateTime from, TDateTime to,
                                           int eventSource, int alarmTypeId)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetHistoricEvents(keys, r3300Id, from, to, eventSource, alarmTypeId);
}

void TEngineEvents::GetEventIDsByDate(TIntegerList &keys, int r3300Id, TDateTime from, TDateTime to,
                                           int eventTypeId, bool includeClosed)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetEventIDsByDate(keys, r3300Id, from, to, eventTypeId, includeClosed);
}

void TEngineEvents::GetEventKeysForEventState(int r3300Id, int eventTypeId, TIntegerList &keys, int monitorType,
                                                   const std::string &stateText)
{
    TOODBTransaction transaction(FOODB);
    // The argument order differs from this method's own: the state text comes before the monitor
    // type here and after the keys there. GetPendingEventKeys likewise passes its time ahead of
    // the keys.
    FOODB.GetEventKeysForEventState(r3300Id, eventTypeId, stateText, monitorType, keys);
}

void TEngineEvents::GetPendingEventKeys(int r3300Id, int eventSource, TIntegerList &keys, TDateTime time)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetPendingEventKeys(r3300Id, eventSource, time, keys);
}

void TEngineEvents::GetCriticalEventIDList(TIntegerList &keys)
{
    TOODBTransaction transaction(FOODB);
    FOODB.BuildCriticalEventIDList(keys);
}

void TEngineEvents::CountAlarms(int &activeSeverity2, int &activeSeverity1, int &pendingSeverity1)
{
    TIntegerList groups;
    for (const int group : CountedEventGroups)
        groups.Add(group);
    // One transaction spans the three counts, which differ only in state and severity. Severity 2
    // is counted for EventStateA alone, so pending events of severity 2 appear in none of the
    // results.
    TOODBTransaction transaction(FOODB);
    activeSeverity2 = FOODB.CountStringEvents(EventStateA, groups, 2);
    activeSeverity1 = FOODB.CountStringEvents(EventStateA, groups, 1);
    pendingSeverity1 = FOODB.CountStringEvents(EventStateP, groups, 1);
}

// ---- loads ----

TCvEvent *TEngineEvents::GetEventByID(int eventId, TItems &list, bool withChildren)
{
    TOODBTransaction transaction(FOODB);
    // The key is tested first, in the same transaction as the load, so that an unknown event is
    // answered with nullptr and the list is left alone. A load that fails after this test still
    // raises to the caller.
    if (!FOODB.KeyExists(&TCvEvent::StaticClass(), eventId))
        return nullptr;
    return &FOODB.GetEvent(eventId, list, withChildren);
}

std::unique_ptr<TCvEvent> TEngineEvents::GetEventByID(int eventId, bool withChildren)
{
    TOODBTransaction transaction(FOODB);
    if (!FOODB.KeyExists(&TCvEvent::StaticClass(), eventId))
        return nullptr;
    return FOODB.GetEvent(eventId, withChildren);
}

// Loads what it can: the try block sits inside the loop, so a key that fails is logged at debug
// level and the next one is tried. With keys 5, 6 and 7, where 6 fails, 5 and 7 are still loaded.
// Callers must therefore not assume that positions in the events match positions in the keys.
void TEngineEvents::GetEventsByID(const TIntegerList &keys, TCvEvents &events, bool withChildren)
{
    TOODBTransaction transaction(FOODB);
    for (int i = 0; i < keys.Count(); ++i) {
        try {
            FOODB.GetEvent(keys.Get(i), events, withChildren);
        } catch (const std::exception &e) {
            KroLog("GetEventsByID: event " + std::to_string(keys.Get(i)) + " not loaded: " + e.what(), kltDebug);
        }
    }
}

void TEngineEvents::GetFirstEvent(const std::string &stateText, TCvEvent &event)
{
    TOODBTransaction transaction(FOODB);
    const TVariant key = FOODB.GetFirstEventID(stateText);
    // Without a matching event the caller's object keeps the content it came with, and nothing
    // reports this.
    if (key.IsEmpty())
        return;
    // The loaded event is a temporary that is destroyed at the end of this statement, so its
    // content has to be taken over here, children included.
    event.Assign(*FOODB.GetEvent(static_cast<int>(key.AsInteger()), true));
}

// ---- saves without processing ----

// Caught outside the transaction, so that it rolls back first.
bool TEngineEvents::SaveEventWithoutProcessing(TCvEvent &event)
{
    try {
        TOODBTransaction transaction(FOODB);
        FOODB.SaveEventWithoutProcessing(event);
    } catch (const std::exception &e) {
        KroLog("Saving Event Failed And Rollback Occurred:" + std::string(e.what()), kltException);
        return false;
    }
    return true;
}

// The whole list shares one transaction, so false speaks for the list and does not tell which
// event failed. The exception text goes to the log only.
bool TEngineEvents::SaveEventsWithoutProcessing(TCvEvents &events)
{
    try {
        TOODBTransaction transaction(FOODB);
        FOODB.SaveEventsWithoutProcessing(events);
    } catch (const std::exception &e) {
        KroLog("Saving Events Failed And Rollback Occurred: " + std::string(e.what()), kltException);
        return false;
    }
    return true;
}

// ---- event types ----

void TEngineEvents::GetEventTypes(TCvEventTypes &list)
{
    FEngine.CheckEventTypes();
    list.Assign(CachedEventTypes());
}

// Either flag is enough: a type with AlwaysNotify answers true even after its notify flag was
// switched off through SetEventTypeNotify. A type that is not among the cached ones answers false.
bool TEngineEvents::NotifyOnEventType(int eventTypeId)
{
    FEngine.CheckEventTypes();
    for (const TCvEventType *type : CachedEventTypes().Records())
        if (type->GetCvEventTypeID() == eventTypeId)
            return type->GetNotify() || type->GetAlwaysNotify();
    return false;
}

void TEngineEvents::SetEventTypeNotify(int eventTypeId, bool notify)
{
    TOODBTransaction transaction(FOODB);
    // The engine's own failure, which the call handlers answer unchanged.
    if (!FOODB.KeyExists(&TCvEventType::StaticClass(), eventTypeId))
        throw EVeltoServerEngine("The EventType " + std::to_string(eventTypeId) + " does not exist");
    // An unchanged flag ends the call before the write, so no cache update is registered either.
    if (FOODB.GetEventTypeNotify(eventTypeId) == notify)
        return;
    FOODB.SetEventTypeNotify(eventTypeId, notify);
    // The cache follows only once the change is committed; updating it at once would leave it
    // ahead of the database after a rollback. The id and the flag are captured by value, so the
    // callback does not depend on this call's parameters still existing.
    FOODB.AfterCommit([&cache = FDataCache, eventTypeId, notify] { cache.UpdateEventType(eventTypeId, notify); });
}

// ---- the users' notification lists ----

std::string TEngineEvents::GetUserAutoNotifyList(const std::string &flagField, const std::string &addressField)
{
    FEngine.CheckUsers();
    std::vector<std::string> addresses;
    for (const TCvUser *user : CachedUsers().Records())
        if (user->GetFieldByName(flagField).AsBoolean())
            addresses.push_back(user->GetFieldByName(addressField).AsString());
    // No flagged user gives an empty text, which a caller can test to skip sending.
    return addresses.empty() ? std::string() : WriteCommaText(addresses);
}

// ---- planner events ----

void TEngineEvents::GetVpEventIDsByResourceID(TIntegerList &keys, int resourceId, TDateTime start, TDateTime end)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetVpEventIDsByResourceID(keys, resourceId, start, end);
}

void TEngineEvents::GetVpEventsByID(const TIntegerList &keys, TvpEventItems &items)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetVpEventsByID(keys, items);
}

void TEngineEvents::SaveVpEvents(TvpEventItems &items)
{
    TOODBTransaction transaction(FOODB);
    FOODB.SaveVpEvents(items);
    // An empty list changes nothing that clients would have to reload, so no message is queued.
    if (items.Count() == 0)
        return;
    SendAfterCommit("MLEVENT_VPEVENTREFRESH", "");
    // The whole part of a TDateTime is the day and the fraction the time of day: 45000.25 and
    // 45000.75 both floor to 45000 and count as the same day.
    const double today = std::floor(Now().Value);
    for (const TvpEventItem *item : items.Records())
        if (std::floor(item->GetStartTime().Value) == today) {
            // One message is enough however many items start today. Only the start time counts, so
            // an item that began yesterday and runs on into today does not trigger it.
            SendAfterCommit("MLEVENT_VPEVENTREFRESHTODAY", "");
            break;
        }
}

void TEngineEvents::DeleteVpEvents(TvpEventItems &items)
{
    TOODBTransaction transaction(FOODB);
    FOODB.DeleteVpEvents(items);
    SendAfterCommit("MLEVENT_VPEVENTREFRESH", "");
}

// ---- first and last times ----

TDateTime TEngineEvents::GetFirstEventDateTime(int r3300Id)
{
    return EventTimeAggregate(FOODB, aMin, r3300Id);
}

TDateTime TEngineEvents::GetLastEventDateTime(int r3300Id)
{
    return EventTimeAggregate(FOODB, aMax, r3300Id);
}

// Widens a range over the controller's events and then over the impedance and voltage measurements
// of each of its strings. With events from day 10 to 20 and measurements from day 8 to 25, the
// result is 8 to 25. The times come from separate calls, with no transaction opened here around
// them all.
void TEngineEvents::GetDatabaseEntryDateRange(int r3300Id, TDateTime &first, TDateTime &last)
{
    // Starts a day ahead of now, so that past measurements count as earlier even without events.
    // When no data is found, first stays later than last, which marks the range as empty.
    first = Now() + 1;
    last = TDateTime();
    if (const TDateTime time = GetFirstEventDateTime(r3300Id); time != TDateTime())
        first = time;
    if (const TDateTime time = GetLastEventDateTime(r3300Id); time != TDateTime())
        last = time;
    TIntegerList strings;
    FEngine.DeviceInputs().GetNumOfStrings(r3300Id, strings);
    // A default time means that nothing was measured. It has to be skipped, because it would
    // otherwise compare as earlier than real data and become the start of the range.
    const auto earlier = [&](TDateTime time) {
        if (time != TDateTime() && time < first)
            first = time;
    };
    const auto later = [&](TDateTime time) {
        if (time != TDateTime() && time > last)
            last = time;
    };
    for (int i = 0; i < strings.Count(); ++i) {
        const int string = strings.Get(i);
        earlier(FEngine.Statistics().GetFirstImpedanceMeassurement(r3300Id, string));
        earlier(FEngine.Statistics().GetFirstVoltageMeassurement(r3300Id, string));
        later(FEngine.Statistics().GetLastImpedanceMeassurement(r3300Id, string));
        later(FEngine.Statistics().GetLastVoltageMeassurement(r3300Id, string));
    }
}

TDateTime TEngineEvents::GetLastEventTimestamp(int deviceInputId, const std::string &mode)
{
    TOODBTransaction transaction(FOODB);
    return FOODB.GetLastEventTimestamp(deviceInputId, mode);
}

// Builds and sends one mail; the try block also covers the site name lookup and the formatting.
// Failures are logged in either case, then postFailure decides: true posts a local message and
// returns normally, false passes the exception on to the caller.
void TEngineEvents::EmailEvent(const std::string &addresses, const std::string &smsNumbers, bool userRequested,
                                    bool postFailure, const TCvEvent &event)
{
    try {
        const auto &settings = FServices.Settings().Email;
        TSimpleMailParams mail;
        mail.UserRequested = userRequested;
        mail.SiteID = event.GetR3300ID();
        mail.Sitename = FEngine.Sites().GetSitename(event.GetR3300ID());
        mail.FromName = settings.MailFromAddrDes;
        mail.From = settings.MailFromAddr;
        mail.Addresses = addresses;
        mail.SMSNumbers = smsNumbers;
        mail.Subject = settings.MailSubjectHdr;
        // Uses the site name stored in the mail above, so that assignment has to come first.
        mail.BodyText = CvEventToEmailFormat(&event, mail.Sitename);
        TSimpleMail::SendAttachments(FServices, mail);
    } catch (const std::exception &e) {
        KroLog("TVeltoServerEngine.EmailEvent, " + std::string(e.what()), kltException);
        if (!postFailure)
            throw;
        TCVLocalMessage::SendMessage("IMLEVENT_EMAILSENDFAIL", "");
    }
}

void TEngineEvents::RemoteNotifyEvent(const TCvEvent &event, bool userRequested)
{
    // The type's notify flags are checked before anything else, so they also hold back a
    // notification that a user requested.
    if (!NotifyOnEventType(event.GetVeltoAlarmTypeId()))
        return;
    // A user's request goes to the users' automatic lists even when mails are set to go per site.
    if (!FServices.Settings().Email.EmailPerSite || userRequested) {
        const std::string emails = AutoNotifyEMailList();
        const std::string numbers = AutoNotifySMSList();
        // One filled list is enough; the mail then goes out with the other one empty.
        if (!emails.empty() || !numbers.empty())
            EmailEvent(emails, numbers, userRequested, true, event);
        return;
    }
    // Each site address gets its own call, without SMS numbers, so three addresses make three
    // mails. Passing true for postFailure keeps a failed send from ending the loop before the
    // remaining addresses. A null result means that nothing is sent.
    if (const std::vector<std::string> *addresses = FEngine.SiteEmails().GetSiteEmails(event.GetR3300ID()))
        for (const std::string &address : *addresses)
            EmailEvent(address, "", false, true, event);
}

} // namespace server
