#pragma once

#include "server/alarms/uCvAlarmMgr.h"
#include "server/settings/uServerNamespace.h"

namespace server {

class TR3302AlarmsQueue;
struct TServerParameters;

// The options the running server creates its alarm manager with: the
// logging switches of section "AUTO CLEAR" and the factories of the real
// threads: the R3300 alarm thread and the R3302 polling thread with the
// settings they work with, the R3302 websocket thread over the alarm
// websockets' queue when one is given, and workers pausing JOB_THREAD_SLEEP
// after each turn. `parameters` and the queue must outlive the manager (its
// LOGGING switch is read live).
TCvAlarmMgrOptions AlarmMgrOptions(TServerParameters &parameters, TR3302AlarmsQueue *alarmsQueue = nullptr);

} // namespace server
