#pragma once
// What the units of the server manager share.
#include "server/uCvVeltoServerMgr.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroThread.h"
#include "server/actions/uCvActionQueue.h"
#include "server/actions/uPersistentActionManager.h"
#include "server/scheduler/uServerSchedules.h"
#include "server/settings/uServerNamespace.h"
#include "server/uVeltoServerAdmin.h"

#include <chrono>
#include <cmath>
#include <memory>

namespace server {

// What the start of the primary services made, so that their stop touches
// only that, however far the start came.
struct TCvVeltoServerMgr::TPrimaryServices {
    bool SchedulerStarted = false;
    bool R3300MgrMade = false;
    bool DeviceInputControlMade = false;
    bool CommStatMgrMade = false;
    bool AddSiteMgrMade = false;
    bool MonitorSearchMade = false;
    bool RealTimeCacheMade = false;
    bool WebConnectionManagerMade = false;
    bool ConnectionPoolMade = false;
    bool NotificationListenerMade = false;
    bool JobManagerMade = false;
    bool ReportWatcherMade = false;
    bool ImportWatcherMade = false;
    bool ExportWatcherMade = false;
    std::unique_ptr<TCvActionQueue> CommonQueue;
    std::unique_ptr<TPersistentActionManagerOODB> DefaultActions;
    std::unique_ptr<TServerSchedules> Schedules;
    std::unique_ptr<TVeltoServerAdmin> Admin;
};

inline constexpr int ShutdownDelaySeconds = 30;
inline constexpr auto ShutdownPoll = std::chrono::milliseconds(50);

// Waits until 30 s (by the injectable clock) have passed since its timer and
// then has the manager stop the primary services, unless a connection came
// meanwhile. Owned by the manager, which joins it; its timer and cancel
// flag are guarded by the manager's laptop lock.
class TCvVeltoServerMgr::TServiceShutdownThread {
public:
    TServiceShutdownThread(TCvVeltoServerMgr &manager, TDateTime timer)
        : ATimer(timer), FManager(manager),
          FThread("TServiceShutdownThread", [this](TKroThread &thread) { Execute(thread); })
    {
        FThread.Start();
    }
    ~TServiceShutdownThread() { FThread.Stop(); }
    TServiceShutdownThread(const TServiceShutdownThread &) = delete;
    TServiceShutdownThread &operator=(const TServiceShutdownThread &) = delete;

    // Guarded by the manager's laptop lock.
    TDateTime ATimer;
    bool Cancelled = false;

    // Whole seconds, as the clock's milliseconds give them.
    bool Due(TDateTime now) const { return std::llround((now - ATimer) * MSecsPerDay) / 1000 >= ShutdownDelaySeconds; }

private:
    void Execute(TKroThread &thread);

    TCvVeltoServerMgr &FManager;
    // Last: joined before the fields above go.
    TKroThread FThread;
};

} // namespace server
