#pragma once

#include "server/alarms/uCvAlarmMgr.h"

struct TServerParameters;

// The options the running server creates its alarm manager with: the
// logging switches of section "AUTO CLEAR" and the factories of the real
// threads: the R3300 alarm thread with the settings it works with, and
// workers pausing JOB_THREAD_SLEEP after each turn. `parameters`
// must outlive the manager (its LOGGING switch is read live).
TCvAlarmMgrOptions AlarmMgrOptions(TServerParameters &parameters);
