/*
 * Turns failure messages from the local bus into system events. AdminEvents drives both ends: the
 * constructor subscribes the listener to its names, and each timer pass looks popped messages up
 * in it to build their events. FQueue joins the two threads, with MessageCallback filling it and
 * TimerCallBack emptying it.
 */
#include "server/uVeltoServerAdmin.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroUtils.h"
#include "model/events/uCvEvMissingR3k.h"
#include "model/events/uCvEvent.h"

namespace server {

namespace {

// What a message becomes. R3300ID: 0 the data's key (0 when not a number),
// 1 zero, 2 not set.
struct TAdminEvent {
    const char *Message;
    int EventTypeID;
    enum { KeyFromData, Zero, NotSet } R3300ID;
    const char *Mode;
};

// In the order the names are compared. IMLEVENT_DISCHARGETEST_OVERRUN is
// listened to and dropped.
constexpr TAdminEvent AdminEvents[] = {
    {"IMLEVENT_MISSINGR3k", 1001, TAdminEvent::NotSet, "N  "},
    {"IMLEVENT_EMAILSENDFAIL", 1002, TAdminEvent::Zero, "N  "},
    {"IMLEVENT_SMSSENDFAIL", 1003, TAdminEvent::Zero, "N  "},
    {"IMLEVENT_DISCHARGETEST_INITFAIL", 1004, TAdminEvent::KeyFromData, "S  "},
    {"IMLEVENT_COMMSLINKFAIL", 1000, TAdminEvent::KeyFromData, "N  "},
    {"IMLEVENT_NOTIFICATION_DISABLEDR3300", 1006, TAdminEvent::Zero, "N  "},
};

constexpr const char *DischargeTestOverrun = "IMLEVENT_DISCHARGETEST_OVERRUN";

// No limit applied: a new record's 0 would read as a real limit.
constexpr double NoLimit = -1000000;

void AddEvent(TCvEvents &events, const TAdminEvent &kind, const std::string &data)
{
    // The same flag picks the record's class and guards the cast below, so the cast is reached
    // only for a record added as TCvEvMissingR3k.
    const bool missing = kind.EventTypeID == 1001;
    TCvEvent &event = *events.Add(missing ? &TCvEvMissingR3k::StaticClass() : nullptr);
    // Read once, so the event and its first state carry the same time. It is the time of the pass,
    // not of the posting.
    const TDateTime now = Now();
    if (kind.R3300ID == TAdminEvent::KeyFromData)
        event.SetR3300ID(StrToIntDef(data, 0));
    else if (kind.R3300ID == TAdminEvent::Zero)
        event.SetR3300ID(0);
    event.SetEventTypeID(kind.EventTypeID);
    event.SetEventTime(now);
    event.SetReadingLimitLow(NoLimit);
    event.SetReadingLimitHigh(NoLimit);
    if (missing)
        static_cast<TCvEvMissingR3k &>(event).SetSiteName(data);
    event.EndUpdate();
    event.AppendState(kind.Mode, now);
}

} // namespace

TVeltoServerAdmin::TVeltoServerAdmin(TVeltoServerAdminOptions options) : FOptions(std::move(options))
{
    FTimer.SetInterval(FOptions.IntervalMs);
    FTimer.SetTimerName("TVeltoServerAdmin");
    FTimer.SetOnTimer([this](TKrTimer &) { TimerCallBack(); });
    // Enabled only after the callback is set, so no tick finds it missing. A tick before the
    // listener is ready just meets an empty queue.
    FTimer.SetEnabled(true);

    FListener.SetOnMessage([this](TCVLocalMessage &, const std::string &name, const std::string &data) {
        MessageCallback(name, data);
    });
    for (const TAdminEvent &kind : AdminEvents)
        FListener.Messages().Add(kind.Message);
    FListener.Messages().Add(DischargeTestOverrun);
}

void TVeltoServerAdmin::MessageCallback(const std::string &name, const std::string &data)
{
    FQueue.Add(name, data);
}

void TVeltoServerAdmin::TimerCallBack()
{
    TCvEvents events;
    while (const auto message = FQueue.PopNext()) {
        // Names match in any letter case, and the first hit ends the search. A discharge test
        // overrun has no row, so it falls through and builds nothing: three queued messages with
        // one overrun among them give one save of two events.
        for (const TAdminEvent &kind : AdminEvents)
            if (SameText(message->MessageName(), kind.Message)) {
                AddEvent(events, kind, message->Data());
                break;
            }
    }
    // Without a save function the events are dropped, as their messages have already left the
    // queue.
    if (events.Count() > 0 && FOptions.SaveEvents)
        FOptions.SaveEvents(events);
}

} // namespace server
