#pragma once

#include "KroShare/uTimestampValue.h"
#include "server/settings/uServerNamespace.h"

#include <atomic>
#include <functional>

namespace model {
class TCvEvent;
} // namespace model

namespace server {

class TAlarmDocumentPublisher;
class TVeltoServerEngine;

// Closes the cleared R3300 alarms whose pending time has run out, checking
// each controller at most once per interval.
//
// Not thread-safe: the R3300 alarm thread's own.
class TR3300PendingTimeout {
public:
    // `intervalSeconds`: "AUTO_CLEAR_PENDING_INTERVAL". `logging` is the live
    // "LOGGING" switch of section "AUTO CLEAR"; it must outlive the object.
    TR3300PendingTimeout(int intervalSeconds, const std::atomic<bool> &logging);

    // The first call for a controller only notes the time. A later one, more
    // than the interval's whole seconds after the last check, notes the time
    // again and closes ("H  ") each of the controller's pending events of
    // the event source (-2 any) whose PendingStart is not after now, adding
    // its element to `document` and handing it to `exportEvent`. A failure
    // is logged (with LOGGING) and ends the check.
    void TimeoutPendingAlarms(int r3300Id, int eventSource, TVeltoServerEngine &engine,
                              TAlarmDocumentPublisher &document,
                              const std::function<void(const TCvEvent &)> &exportEvent);

private:
    void CloseDueEvents(int r3300Id, int eventSource, TVeltoServerEngine &engine, TAlarmDocumentPublisher &document,
                        const std::function<void(const TCvEvent &)> &exportEvent);

    // Constant after construction.
    const int FIntervalSeconds;
    const std::atomic<bool> &FLogging;

    // The last check by controller key.
    TTimestampValues FLastTimeoutPending;
};

} // namespace server
