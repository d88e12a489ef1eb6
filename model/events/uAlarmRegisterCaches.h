#pragma once

#include "KroShare/uThreadSafeContainers.h"
#include "model/events/uAlarmMonitorTime.h"
#include "model/events/uAlarmStatusRegister.h"
#include "model/events/uMonitorAlarmDetail.h"
#include "model/uModelNamespace.h"

namespace model {

// The hand-over caches between the alarm manager's workers, which read the
// R3300s, and the R3300 alarm thread, which turns the readings into events.
// Workers add records with the list's Add while they hold the lock; records
// keep key 0 and one controller may have several waiting. The lock names and
// locations are the texts the system's lock diagnostics have always shown.
//
// Thread-safe as TThreadSafeContainer: the list only under the lock, which
// the Extract functions take themselves. The caches must outlive the
// workers and the alarm thread that share them.

class TAlarmStatusRegisterCache
    : public TThreadSafeContainer<TAlarmStatusRegisters, "AlarmStatusRegisterCache", "93"> {
public:
    // Moves every record of the controller into target, the newest first;
    // true when any moved.
    bool ExtractStatus(int r3300Id, TAlarmStatusRegisters &target);
};

class TAlarmDetailRegisterCache : public TThreadSafeContainer<TMonitorAlarmDetails, "AlarmDetailREgister", "94"> {
public:
    // As ExtractStatus.
    bool ExtractDetails(int r3300Id, TMonitorAlarmDetails &target);
};

using TAlarmMonitorTimeCache = TThreadSafeContainer<TAlarmMonitorTimes, "AlarmMontitor", "92">;

} // namespace model
