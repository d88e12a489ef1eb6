#pragma once

#include "server/engine/uEngineStore.h"
#include "server/settings/uServerNamespace.h"

#include <memory>
#include <string>

namespace model {
class TCvEvent;
class TCvEventTypes;
class TCvEvents;
} // namespace model

namespace kroshare {
class TIntegerList;
class TItems;
class TvpEventItems;
} // namespace kroshare

namespace server {

// The engine's operations on stored events, event types, notifications of
// events, planner events and the times of a controller's events. Lives exactly
// as long as its engine and is used as the engine is: on the engine's one
// thread.
class TEngineEvents : public TEngineStore {
public:
    explicit TEngineEvents(TVeltoServerEngine &engine) : TEngineStore(engine) {}

    // ==== events, event types, planner events and event times ====
    //
    // Each operation is one transaction. An integer filter of -2 means any
    // value, a state text "ALL" any state; time ranges include both ends.
    // Keys are appended to the caller's list.

    // timeField 0 LocalTime, 1 MonitorTime, 2 EventTime.
    void GetEventHistory(int r3300Id, int timeField, TDateTime from, TDateTime to, int alarmTypeId, int eventSource,
                         int severity, int stringState, int stringNumber, int monoblockNumber, int readingState,
                         TIntegerList &keys);
    // Events in state "H  " by EventTime.
    void GetHistoricEvents(TIntegerList &keys, int r3300Id, TDateTime from, TDateTime to, int eventSource,
                           int alarmTypeId);
    // By EventTime; without includeClosed, events in state "H  " or "F  " are
    // left out.
    void GetEventIDsByDate(TIntegerList &keys, int r3300Id, TDateTime from, TDateTime to, int eventTypeId,
                           bool includeClosed);
    void GetEventKeysForEventState(int r3300Id, int eventTypeId, TIntegerList &keys, int monitorType,
                                   const std::string &stateText);
    // Events in state "P  " whose PendingStart is not after time.
    void GetPendingEventKeys(int r3300Id, int eventSource, TIntegerList &keys, TDateTime time);
    // Events in state "N  ", "S  ", "D  ", "A  " or "C  ".
    void GetCriticalEventIDList(TIntegerList &keys);
    // Events of the groups 1, 2, 4, 6 and 7 only: active of severity 2,
    // active of severity 1, pending of severity 1.
    void CountAlarms(int &activeSeverity2, int &activeSeverity1, int &pendingSeverity1);

    // With its states and other dependent records when withChildren; the
    // record added to (and owned by) the list; nullptr when no event has the key.
    TCvEvent *GetEventByID(int eventId, TItems &list, bool withChildren);
    std::unique_ptr<TCvEvent> GetEventByID(int eventId, bool withChildren);
    // A key that does not load is left out; the others are loaded.
    void GetEventsByID(const TIntegerList &keys, TCvEvents &events, bool withChildren);
    // Copies the earliest event by EventTime, of the state unless the text
    // is "ALL" or no known state code, with its states into the caller's
    // record; the record is left as it is when there is none.
    void GetFirstEvent(const std::string &stateText, TCvEvent &event);

    // Saves without alarm processing and without messages. A failure rolls
    // back, is logged at exception level and answered false: the alarm
    // threads keep the events they could not store.
    bool SaveEventWithoutProcessing(TCvEvent &event);
    bool SaveEventsWithoutProcessing(TCvEvents &events);

    // Replaces the list's content with copies of every event type.
    void GetEventTypes(TCvEventTypes &list);
    // Whether the event type exists and has Notify or AlwaysNotify set.
    bool NotifyOnEventType(int eventTypeId);
    // Saves the flag only when it changes, then the shared cache follows;
    // "The EventType %d does not exist".
    void SetEventTypeNotify(int eventTypeId, bool notify);

    // The comma text of the address field of every user whose boolean flag
    // field is set, in list order.
    std::string GetUserAutoNotifyList(const std::string &flagField, const std::string &addressField);
    std::string AutoNotifyEMailList() { return GetUserAutoNotifyList("AutoEmail", "EMail"); }
    std::string AutoNotifySMSList() { return GetUserAutoNotifyList("AutoSMS", "SMSNumber"); }

    // Writes one e-mail drop file for the event to the addresses and SMS
    // numbers (comma texts), its body the event's e-mail text under its site
    // name ("Unknown system" for a controller the registry does not know).
    // A failure is logged at exception level; then raised, or with
    // postFailure announced as "IMLEVENT_EMAILSENDFAIL" instead.
    void EmailEvent(const std::string &addresses, const std::string &smsNumbers, bool userRequested,
                    bool postFailure, const TCvEvent &event);
    // The automatic notification of a new event whose type notifies: one
    // drop file to the users' automatic lists; in per-site mode
    // (EMAIL_PER_SITE) one file per address of the site instead, without
    // SMS, unless a user asked. Never raises for a failed write.
    void RemoteNotifyEvent(const TCvEvent &event, bool userRequested);

    // Planner events. Saving a non-empty list sends "MLEVENT_VPEVENTREFRESH",
    // and "MLEVENT_VPEVENTREFRESHTODAY" when one of them starts today;
    // deleting sends "MLEVENT_VPEVENTREFRESH".
    void GetVpEventIDsByResourceID(TIntegerList &keys, int resourceId, TDateTime start, TDateTime end);
    void GetVpEventsByID(const TIntegerList &keys, TvpEventItems &items);
    void SaveVpEvents(TvpEventItems &items);
    void DeleteVpEvents(TvpEventItems &items);

    // The earliest and latest EventTime of the controller's events; 0 when
    // it has none.
    TDateTime GetFirstEventDateTime(int r3300Id);
    TDateTime GetLastEventDateTime(int r3300Id);
    // The span of the controller's events and of its strings' ohmic-value
    // and voltage summaries; first is tomorrow and last 0 when it has none.
    void GetDatabaseEntryDateRange(int r3300Id, TDateTime &first, TDateTime &last);
    // The StartDate of the input's newest data header of the mode within
    // the last two years; -1 when none.
    TDateTime GetLastEventTimestamp(int deviceInputId, const std::string &mode);
};

} // namespace server
