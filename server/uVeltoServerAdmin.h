#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKrTimer.h"
#include "KroShare/uSimpleMessageQueue.h"
#include "server/settings/uServerNamespace.h"

#include <functional>
#include <string>

namespace model {
class TCvEvents;
} // namespace model

namespace server {

// The administrator's settings.
struct TVeltoServerAdminOptions {
    // The pause between two passes over the queued messages.
    int IntervalMs = 300;
    // Takes the system events one pass built, in the order their messages
    // came; called on the administrator's timer thread, only with events.
    // The server passes the alarm manager's SaveEvents, which stores and
    // announces them like every other system event.
    std::function<void(const TCvEvents &events)> SaveEvents;
};

// Turns the bus's internal failure messages (a controller that stopped
// answering, a failed e-mail or SMS, a notification from an unknown or
// disabled controller, a discharge test that did not start) into system
// events, on a timer thread of its own and away from the thread that
// reported the failure. Messages posted before it exists or after it goes
// are not seen; those still queued when it goes are dropped.
//
// The bus delivers on the posting thread, which only queues the message;
// the passes run on the timer's thread. A caller that runs TimerCallBack
// itself must give the timer an interval that keeps it from running beside.
class TVeltoServerAdmin {
public:
    explicit TVeltoServerAdmin(TVeltoServerAdminOptions options);
    TVeltoServerAdmin(const TVeltoServerAdmin &) = delete;
    TVeltoServerAdmin &operator=(const TVeltoServerAdmin &) = delete;

    // One pass: every queued message, including those that arrive meanwhile,
    // becomes its event, and the events go to the save function together.
    void TimerCallBack();

private:
    void MessageCallback(const std::string &name, const std::string &data);

    // Constant after construction.
    const TVeltoServerAdminOptions FOptions;
    // Thread-safe.
    TSimpleMessageQueue FQueue;
    // Declared after the queue and before the listener: the listener goes
    // first, so no delivery reaches a queue that is gone, then the timer,
    // so no pass runs on what follows.
    TKrTimer FTimer;
    TCVLocalMessage FListener{"TVeltoServerAdmin"};
};

} // namespace server
