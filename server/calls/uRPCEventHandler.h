#pragma once

#include "server/calls/uCVRemoteProcHandler.h"
#include "server/settings/uServerNamespace.h"

#include <span>

namespace server {

// Answers the client's calls on events and event types: key lists by state,
// date and filters, the events themselves, the first event of a state, the
// notify switch of an event type, and the e-mail or text message of one
// event on a user's request. RPC_UPDATEEVENT and RPC_SAVEEVENT are listed
// and answered by nothing: no request is read and no reply written.
//
// Not thread-safe: one object serves one call on its connection's thread.
class TRPCEventHandler : public TCvCallTableHandler<TRPCEventHandler> {
public:
    using TCvCallTableHandler::TCvCallTableHandler;

    static std::span<const TCvCall<TRPCEventHandler>> Calls();
    const char *ClassName() const override { return "TRPCEventHandler"; }

private:
    void GetCriticalEventIDList();
    void GetEventKeysForEventState();
    void GetEventsByID();
    void GetHistoricEvents();
    void GetEventHistory();
    void GetEventIDsByDate();
    void GetEventTypes();
    void SetEventTypeNotify();
    void GetFirstEvent();
    // The event of the request's key to the request's addresses (e-mail) or
    // numbers (SMS), as a user's request.
    void NotifyEvent(bool sms);
};

} // namespace server
