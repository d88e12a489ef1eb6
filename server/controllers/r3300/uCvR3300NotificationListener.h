#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "server/settings/uServerNamespace.h"

#include <mutex>
#include <string>

namespace server {

class TCvActionQueue;

// Turns a controller's notification ("IMLEVENT_R3300NOTIFIED", published by
// the link with the controller's key) into work on the common action queue:
// fetch the controller's events and, when configured, switch its
// notifications off.
//
// Thread-safe: notifications arrive on the publishing thread (a connection's
// queue thread); any thread may set the common queue.
class TCvR3300NotificationListener {
public:
    explicit TCvR3300NotificationListener(bool disableMonitorNotification);
    TCvR3300NotificationListener(const TCvR3300NotificationListener &) = delete;
    TCvR3300NotificationListener &operator=(const TCvR3300NotificationListener &) = delete;

    // The common action queue, or nullptr while there is none. The queue
    // must stay alive until it is replaced here (by another queue or
    // nullptr) or the listener goes; once this returns, no notification
    // uses the queue set before.
    void SetCommonQueue(TCvActionQueue *queue);

private:
    void MessageCallback(const std::string &data);

    // Constant after construction.
    const bool FDisableMonitorNotification;

    std::mutex FQueueLock;
    TCvActionQueue *FCommonQueue = nullptr; // guarded by FQueueLock

    // Last: it calls into the fields above until it goes.
    TCVLocalMessage FMessageHandler{"TCvR3300NotificationListener"};
};

} // namespace server
