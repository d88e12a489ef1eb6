/*
 * Turns each event call of a client into one call on the engine's Events() and writes the result
 * back. The methods share one pattern: take the parameters off the request in the order the client
 * wrote them, ask the engine, then create the writer, fill it and commit. As the writer comes
 * last, an engine failure leaves the method before any reply is begun. Most list calls answer keys
 * only, and the client fetches the events themselves by a further call with those keys.
 */
#include "server/calls/uRPCEventHandler.h"

#include "KroShare/uIntegerList.h"
#include "model/events/uCvEvent.h"
#include "model/events/uCvEventType.h"
#include "server/calls/uCvHandlerRecords.h"
#include "server/engine/uVeltoServerEngine.h"

namespace server {

namespace {

// The controllers' models, any of them.
constexpr int AnyMonitorType = -2;
// LocalTime, the time the server received the event.
constexpr int ReceivedTime = 0;

} // namespace

// The table is built on the first call and lives for the rest of the run, so the returned span
// stays valid. An entry pairs a call name with a method, or with a lambda where the method needs
// an argument, and may add the actions of which the user must hold at least one. A null method
// still claims the name for this class.
std::span<const TCvCall<TRPCEventHandler>> TRPCEventHandler::Calls()
{
    using H = TRPCEventHandler;
    static const TCvCall<H> calls[] = {
        {"RPC_GETCRITICALEVENTIDLIST", &H::GetCriticalEventIDList},
        {"RPC_GETEVENTKEYSFOREVENTSTATE", &H::GetEventKeysForEventState},
        // The clients ask for either; both answer the events with their states.
        {"RPC_GETEVENTSBYID_WITHOUT_CHILDREN", &H::GetEventsByID},
        {"RPC_GETHISTORICEVENTS", &H::GetHistoricEvents},
        {"RPC_GETEVENTHISTORY", &H::GetEventHistory},
        {"RPC_GETEVENTSBYID", &H::GetEventsByID},
        {"RPC_UPDATEEVENT", nullptr},
        // Sending one event on demand.
        {"RPC_EMAILEVENT", [](H &h) { h.NotifyEvent(false); }, ForAnyAction({ACTION_ALARM_STATUS_NOTIFY})},
        {"RPC_SMSEVENT", [](H &h) { h.NotifyEvent(true); }, ForAnyAction({ACTION_ALARM_STATUS_NOTIFY})},
        {"RPC_GETEVENTIDSBYDATE", &H::GetEventIDsByDate},
        {"RPC_GETEVENTTYPES", &H::GetEventTypes},
        {"RPC_SETEVENTTYPENOTIFY", &H::SetEventTypeNotify, ForAnyAction({ACTION_NOTIFICATIONS_EDIT})},
        {"RPC_GET_FIRST_EVENT", &H::GetFirstEvent},
        {"RPC_SAVEEVENT", nullptr},
    };
    return calls;
}

void TRPCEventHandler::GetCriticalEventIDList()
{
    TIntegerList keys;
    GetEngine().Events().GetCriticalEventIDList(keys);
    const auto writer = NewWriter(true);
    writer->AddIntegers(keys);
    writer->Commit();
}

// The request carries no controller model, so the engine is asked for AnyMonitorType.
void TRPCEventHandler::GetEventKeysForEventState()
{
    int r3300Id = 0, eventTypeId = 0;
    std::string mode;
    {
        // The reader lives in its own block in this and the similar methods, so it is gone before
        // the engine is called and the writer created.
        const auto reader = NewReader();
        r3300Id = reader->GetInteger();
        eventTypeId = reader->GetInteger();
        mode = reader->GetParam();
    }
    TIntegerList keys;
    GetEngine().Events().GetEventKeysForEventState(r3300Id, eventTypeId, keys, AnyMonitorType, mode);
    const auto writer = NewWriter(true);
    writer->AddIntegers(keys);
    writer->Commit();
}

// Serves two call names and cannot tell which one was used, so a change here alters both replies.
void TRPCEventHandler::GetEventsByID()
{
    TIntegerList keys;
    NewReader()->GetIntegers(keys);
    TCvEvents events;
    GetEngine().Events().GetEventsByID(keys, events, true);
    const auto writer = NewWriter(true);
    writer->AddItems(events);
    writer->Commit();
}

void TRPCEventHandler::GetHistoricEvents()
{
    int r3300Id = 0, eventSource = 0, alarmTypeId = 0;
    TDateTime start, end;
    {
        const auto reader = NewReader();
        r3300Id = reader->GetInteger();
        start = reader->GetDateTime();
        end = reader->GetDateTime();
        // The source comes before the alarm type here, but after it in GetEventHistory. If 3 and 7
        // follow the dates, this method takes source 3 and alarm type 7, the other one alarm type
        // 3 and source 7. Both are plain integers, so a swap would go unnoticed by the compiler.
        eventSource = reader->GetInteger();
        alarmTypeId = reader->GetInteger();
    }
    TIntegerList keys;
    GetEngine().Events().GetHistoricEvents(keys, r3300Id, start, end, eventSource, alarmTypeId);
    const auto writer = NewWriter(true);
    writer->AddIntegers(keys);
    writer->Commit();
}

void TRPCEventHandler::GetEventHistory()
{
    int r3300Id = 0, alarmTypeId = 0, eventSource = 0, severity = 0, stringState = 0, stringNumber = 0,
        monoblockNumber = 0, readingState = 0;
    TDateTime start, end;
    {
        const auto reader = NewReader();
        r3300Id = reader->GetInteger();
        start = reader->GetDateTime();
        end = reader->GetDateTime();
        alarmTypeId = reader->GetInteger();
        eventSource = reader->GetInteger();
        severity = reader->GetInteger();
        stringState = reader->GetInteger();
        stringNumber = reader->GetInteger();
        monoblockNumber = reader->GetInteger();
        readingState = reader->GetInteger();
    }
    TIntegerList keys;
    // The request does not choose which time the dates apply to; it is fixed to ReceivedTime. The
    // filters go on in the order they were read, with the key list last.
    GetEngine().Events().GetEventHistory(r3300Id, ReceivedTime, start, end, alarmTypeId, eventSource, severity, stringState,
                                stringNumber, monoblockNumber, readingState, keys);
    const auto writer = NewWriter(true);
    writer->AddIntegers(keys);
    writer->Commit();
}

void TRPCEventHandler::GetEventIDsByDate()
{
    int r3300Id = 0, eventTypeId = 0;
    TDateTime start, end;
    bool includeHistoric = false;
    {
        const auto reader = NewReader();
        r3300Id = reader->GetInteger();
        start = reader->GetDateTime();
        end = reader->GetDateTime();
        // The event type follows the dates in this request, whereas GetEventKeysForEventState
        // reads it directly after r3300Id.
        eventTypeId = reader->GetInteger();
        includeHistoric = reader->GetBoolean();
    }
    TIntegerList keys;
    GetEngine().Events().GetEventIDsByDate(keys, r3300Id, start, end, eventTypeId, includeHistoric);
    const auto writer = NewWriter(true);
    writer->AddIntegers(keys);
    writer->Commit();
}

void TRPCEventHandler::GetEventTypes()
{
    // The request's boolean means nothing; it is taken off the stream all the same.
    NewReader()->GetBoolean();
    TCvEventTypes types;
    GetEngine().Events().GetEventTypes(types);
    const auto writer = NewWriter(true);
    writer->AddItems(types);
    writer->Commit();
}

void TRPCEventHandler::SetEventTypeNotify()
{
    int eventTypeId = 0;
    bool notify = false;
    {
        const auto reader = NewReader();
        eventTypeId = reader->GetInteger();
        notify = reader->GetBoolean();
    }
    GetEngine().Events().SetEventTypeNotify(eventTypeId, notify);
    const auto writer = NewWriter(true);
    // Reached only when the engine call returned; a failure leaves by exception, so this text is
    // the only answer the method itself writes.
    writer->AddParam("DONE");
    writer->Commit();
}

// The engine fills a record that already exists, so the reply holds exactly one event in either
// case and the client has to recognise the empty one by its content.
void TRPCEventHandler::GetFirstEvent()
{
    const std::string mode = NewReader()->GetParam();
    // An empty event when none is in the state.
    const auto event = EmptyRecord<TCvEvent>();
    GetEngine().Events().GetFirstEvent(mode, *event);
    const auto writer = NewWriter(true);
    writer->AddItem(event.get());
    writer->Commit();
}

// Both calls send the same request, recipients first and then the event key; only the flag tells
// how the recipients are meant. With recipients "A", false passes ("A", "") to EmailEvent and true
// passes ("", "A"), so one call never uses both ways.
void TRPCEventHandler::NotifyEvent(bool sms)
{
    std::string recipients;
    int eventId = 0;
    {
        const auto reader = NewReader();
        recipients = reader->GetParam();
        eventId = reader->GetInteger();
    }
    const std::unique_ptr<TCvEvent> event = GetEngine().Events().GetEventByID(eventId, true);
    // An unknown key raises before anything is sent; going on would dereference null below.
    if (!event)
        throw EVeltoServerEngine("Event " + std::to_string(eventId) + " does not exist");
    // A failure to write reaches the client.
    GetEngine().Events().EmailEvent(sms ? std::string() : recipients, sms ? recipients : std::string(), true, false, *event);
    // The reply is true or nothing: an event that is missing or cannot be sent raises above, so
    // false is never written.
    const auto writer = NewWriter(true);
    writer->AddBoolean(true);
    writer->Commit();
}

} // namespace server
