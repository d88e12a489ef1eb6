/*
 * Turns alarm events into JSON arrays, wraps them in one document and sends that to the clients as
 * a local message. Values have no names in an array, so their order in WriteCommon and
 * R3302EventToJson is the format itself. The publisher has two separate paths: Add gathers changes
 * until DispatchAlarmMessages sends them, while CheckDispatchEventCache answers a client's request
 * with the active events loaded afresh from the engine. Only the request flag is shared between
 * threads and guarded by the lock.
 */
#include "server/alarms/uAlarmDocument.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroUtils.h"
#include "model/events/uCvEvR3302.h"
#include "model/events/uCvEvent.h"
#include "server/engine/uVeltoServerEngine.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace server {

namespace {

// The monitor type of every R3300 element, whatever the record holds.
constexpr int R3300MonitorType = 1;

// Writes the values of one JSON array, separated by commas, without blanks.
class TElementWriter {
public:
    // Escapes quotes, backslashes and control characters; other bytes, those of UTF-8 sequences
    // included, pass through unchanged.
    void String(const std::string &text)
    {
        Separate();
        FText += '"';
        for (const char c : text) {
            switch (c) {
            case '"': FText += "\\\""; break;
            case '\\': FText += "\\\\"; break;
            case '\b': FText += "\\b"; break;
            case '\f': FText += "\\f"; break;
            case '\n': FText += "\\n"; break;
            case '\r': FText += "\\r"; break;
            case '\t': FText += "\\t"; break;
            default:
                // Without the cast, a byte above 0x7F would be negative where char is signed and
                // would be escaped as a control character.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
                    FText += escaped;
                } else {
                    FText += c;
                }
            }
        }
        FText += '"';
    }

    void Boolean(bool value)
    {
        Separate();
        FText += value ? "true" : "false";
    }

    void Integer(int value)
    {
        Separate();
        FText += IntToStr(value);
    }

    void Real(TDateTime value, const char *field)
    {
        // Tested before Separate, so a rejected value leaves no stray comma behind. The field name
        // only serves the error text.
        if (!std::isfinite(value.Value))
            throw EConvertError(std::string("The event's ") + field + " is not a number");
        Separate();
        FText += KroFloatToStr(value.Value);
    }

    // Adds the bracket to a copy, leaving the writer open for more values.
    std::string Text() const { return FText + ']'; }

private:
    void Separate()
    {
        // The text starts as "[", so a length of 1 means that no value was written yet. Even an
        // empty string adds its two quotes, so the next value gets its comma.
        if (FText.size() > 1)
            FText += ',';
    }

    std::string FText = "[";
};

// The 23 values every element starts with.
void WriteCommon(TElementWriter &element, int action, const TCvEvent &event, int monitorType,
                 const std::string &deviceText)
{
    element.String(event.ClassName());
    element.Integer(action);
    element.Integer(event.GetEventID());
    element.Integer(event.GetR3300ID());
    element.Integer(monitorType);
    element.Integer(event.GetEventTypeID());
    element.Integer(event.GetEventSource());
    element.Integer(event.GetStringNumber());
    element.Integer(event.GetMonoblockNumber());
    element.String(event.GetCurrentEventStateMode());
    element.String(deviceText);
    element.Real(event.GetEventTime(), "EventTime");
    element.Real(event.GetLocalTime(), "LocalTime");
    element.Real(event.GetMonitorTime(), "MonitorTime");
    element.Real(event.GetPendingStart(), "PendingStart");
    element.Integer(event.GetSeverity());
    element.Integer(event.GetEventGroup());
    element.Integer(event.GetStringState());
    element.Integer(event.GetReadingState());
    element.Integer(event.GetVeltoAlarmTypeId());
    element.String(event.GetValue());
    // The limits go out in quotes and bypass the check in Real: whatever text KroFloatToStr gives,
    // the element stays valid JSON.
    element.String(KroFloatToStr(event.GetReadingLimitLow()));
    element.String(KroFloatToStr(event.GetReadingLimitHigh()));
}

} // namespace

std::string EventToJson(int action, const TCvEvent &event)
{
    TElementWriter element;
    WriteCommon(element, action, event, R3300MonitorType, "unsupported");
    return element.Text();
}

std::string R3302EventToJson(int action, const TCvEvent &event, const std::string &deviceText)
{
    constexpr int R3302MonitorType = 2;
    TElementWriter element;
    WriteCommon(element, action, event, R3302MonitorType, deviceText);
    // A plain TCvEvent ends after 23 values and a TCvEvR3302 after 30, so the length tells a
    // reader which form it has.
    if (const auto *alarm = dynamic_cast<const TCvEvR3302 *>(&event)) {
        element.Integer(alarm->GetAlarmDefinitionId());
        element.Integer(alarm->GetScopeHierarchyId());
        element.Boolean(alarm->GetTRPAvailable());
        element.Boolean(alarm->GetTRPHasWarningStartedAt());
        // Written even when the flag before it is false, which keeps later positions fixed; the
        // time must therefore be finite in either case.
        element.Real(alarm->GetTRPWarningStartedAt(), "TRPWarningStartedAt");
        element.Boolean(alarm->GetTRPHasSignalStartAt());
        element.Real(alarm->GetTRPSignalStartAt(), "TRPSignalStartAt");
    }
    return element.Text();
}

std::string AlarmDocument(const std::vector<std::string> &elements)
{
    std::string out = "{\"alarms\":[";
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (i > 0)
            out += ',';
        // Elements are JSON text already and go in without quoting. An empty list gives
        // {"alarms":[]}.
        out += elements[i];
    }
    out += "]}";
    return out;
}

void TAlarmDocumentPublisher::Add(int action, const TCvEvent &event)
{
    FAlarmMessages.push_back(EventToJson(action, event));
}

void TAlarmDocumentPublisher::DispatchAlarmMessages()
{
    if (FAlarmMessages.empty())
        return;
    const std::string document = AlarmDocument(FAlarmMessages);
    // Emptied before sending, so an exception from SendMessage cannot cause the same changes to be
    // sent again at the next step.
    FAlarmMessages.clear();
    TCVLocalMessage::SendMessage(PushClientInitMessage, document);
}

void TAlarmDocumentPublisher::RequestEventCache()
{
    std::lock_guard guard(FRequestEventCacheCS);
    FRequestEventCache = true;
}

bool TAlarmDocumentPublisher::ReadRequestEventCache()
{
    std::unique_lock guard(FRequestEventCacheCS, std::try_to_lock);
    if (!guard.owns_lock())
        return false;
    // Reads and clears under one lock, so no request can slip in between and be lost. Several
    // requests made before this point are answered by one document.
    return std::exchange(FRequestEventCache, false);
}

void TAlarmDocumentPublisher::CheckDispatchEventCache(TVeltoServerEngine &engine)
{
    // The flag is cleared before the events are loaded, so a request that arrives during the
    // loading sets it again and is served by a later call.
    if (!ReadRequestEventCache())
        return;
    TIntegerList keys;
    // The state is matched as three characters, the letter followed by two blanks.
    engine.Events().GetEventKeysForEventState(-2, -2, keys, R3300MonitorType, "A  ");
    if (keys.Count() == 0)
        return;
    TCvEvents events;
    engine.Events().GetEventsByID(keys, events, false);
    // A list of its own, so changes waiting in FAlarmMessages are neither sent nor dropped here.
    std::vector<std::string> elements;
    for (const TCvEvent *event : events.Records())
        elements.push_back(EventToJson(AlarmPresent, *event));
    if (!elements.empty())
        TCVLocalMessage::SendMessage(PushClientInitMessage, AlarmDocument(elements));
}

} // namespace server
