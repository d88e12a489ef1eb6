#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "server/settings/uServerNamespace.h"

namespace model {
class TCvEvent;
} // namespace model

namespace server {

class TVeltoServerEngine;

// The document the alarm threads push to the clients' alarm caches as
// "MLEVENT_PUSH_CLIENT_INIT": {"alarms":[element,...]} without any blank.
// An R3300 element is a JSON array of 23 values: class name, action, key,
// R3300ID, monitor type 1, EventTypeID, EventSource, StringNumber,
// MonoblockNumber, CurrentEventStateMode, "unsupported", EventTime,
// LocalTime, MonitorTime, PendingStart (reals), Severity, EventGroup,
// StringState, ReadingState, VeltoAlarmTypeId, Value, and the two limits as
// strings holding reals. Reals are written by KroFloatToStr, so "." is the
// separator whatever the process locale.

inline constexpr const char *PushClientInitMessage = "MLEVENT_PUSH_CLIENT_INIT";

// What the client's cache does with an element. The R3300 thread never
// writes AlarmOrphaned; the client knows it from the R3302 threads.
enum TAlarmAction { AlarmPresent = 0, AlarmGone = 1, AlarmOrphaned = 2 };

// One R3300 element. Raises EConvertError when a date-time is not a finite
// number: JSON has no form for it, and a client drops a document it cannot
// parse as a whole, with every other alarm in it.
std::string EventToJson(int action, const TCvEvent &event);

// One R3302 element: the R3300 element's values with monitor type 2 and
// `deviceText` at position 10, then for a TCvEvR3302 seven more:
// definition, scope item, TRPAvailable, TRPHasWarningStartedAt,
// TRPWarningStartedAt (real), TRPHasSignalStartAt, TRPSignalStartAt (real).
std::string R3302EventToJson(int action, const TCvEvent &event, const std::string &deviceText);

// The document holding the elements in order.
std::string AlarmDocument(const std::vector<std::string> &elements);

// The R3300 alarm thread's outgoing alarm elements and the clients' requests
// for the full alarm state. RequestEventCache may be called from any thread;
// everything else belongs to the alarm thread, which never waits for a
// caller.
class TAlarmDocumentPublisher {
public:
    // Appends the event's element to the changes of this step; an event
    // whose element cannot be written leaves the list as it was.
    void Add(int action, const TCvEvent &event);
    const std::vector<std::string> &AlarmMessages() const { return FAlarmMessages; }

    // Publishes the gathered elements as one document and empties the list;
    // nothing when no element was gathered.
    void DispatchAlarmMessages();

    // A client asked for the whole present alarm state. Waits for the lock,
    // held only for the assignment.
    void RequestEventCache();
    // Whether a request came and was not served yet; clears it. False
    // without waiting while a caller holds the lock: the request stays.
    bool ReadRequestEventCache();
    // When requested: every active R3300 event ("A  ", monitor type 1) of
    // every controller as action 0, in load order, in one document; nothing
    // when none is active. `engine` is the alarm thread's own.
    void CheckDispatchEventCache(TVeltoServerEngine &engine);

private:
    // The alarm thread's.
    std::vector<std::string> FAlarmMessages;

    std::mutex FRequestEventCacheCS;
    // Guarded by FRequestEventCacheCS.
    bool FRequestEventCache = false;
};

} // namespace server
