// Laptop mode: the primary services stop 30 s after the last connection to
// the call server has gone and start again with the next connection.
#include "server/uCvVeltoServerMgrInternals.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroThread.h"
#include "server/settings/uServerParameters.h"

#include <chrono>
#include <cmath>

namespace server {

void TCvVeltoServerMgr::TServiceShutdownThread::Execute(TKroThread &thread)
{
    while (thread.Sleep(ShutdownPoll)) {
        bool due = false;
        {
            std::lock_guard guard(FManager.FLaptopLock);
            if (Cancelled)
                return;
            due = Due(Now());
        }
        if (due) {
            FManager.ShutdownThreadFired(*this);
            return;
        }
    }
}

void TCvVeltoServerMgr::ShutdownThreadFired(TServiceShutdownThread &thread)
{
    if (FOptions.BeforeLaptopShutdown)
        FOptions.BeforeLaptopShutdown();
    std::lock_guard guard(FLaptopLock);
    // A connection may have come while this thread waited for the lock: it
    // cancelled the thread, and the services stay up for it.
    if (thread.Cancelled || !thread.Due(Now()))
        return;
    StopPrimaryServices();
    if (FShutdownThread.get() == &thread)
        FRetiredShutdownThreads.push_back(std::move(FShutdownThread));
}

void TCvVeltoServerMgr::RetireShutdownThread()
{
    if (!FShutdownThread)
        return;
    FShutdownThread->ATimer = Now();
    FShutdownThread->Cancelled = true;
    FRetiredShutdownThreads.push_back(std::move(FShutdownThread));
}

void TCvVeltoServerMgr::JoinRetiredShutdownThreads()
{
    std::vector<std::unique_ptr<TServiceShutdownThread>> retired;
    {
        std::lock_guard guard(FLaptopLock);
        retired.swap(FRetiredShutdownThreads);
    }
    // Joined outside the lock, which a thread that is firing waits for.
}

void TCvVeltoServerMgr::CancelLaptopShutdown()
{
    {
        std::lock_guard guard(FLaptopLock);
        RetireShutdownThread();
    }
    JoinRetiredShutdownThreads();
}

bool TCvVeltoServerMgr::LaptopShutdownPending() const
{
    std::lock_guard guard(FLaptopLock);
    return FShutdownThread != nullptr;
}

void TCvVeltoServerMgr::BeforeFirstClientConnect(TCVRemoteProcManager &)
{
    if (FParams.Log.LogShutdown)
        Log("[TCvVeltoServerMgr]First client connect", ltDebug);
    // The waiting thread is told to end but not joined here: it may be
    // waiting for this very connection.
    std::lock_guard guard(FLaptopLock);
    RetireShutdownThread();
    if (!FStarted || ServicesRunning())
        return;
    try {
        StartPrimaryServices();
    } catch (const std::exception &) {
        // Logged by the start; the services stay stopped and the next
        // connection tries again.
    }
}

void TCvVeltoServerMgr::OnOtherClientConnect(TCVRemoteProcManager &)
{
    if (!FStarted || ServicesRunning())
        return;
    if (FParams.Log.LogShutdown)
        Log("[TCvVeltoServerMgr]Secondary client connected while services were stopped", ltDebug);
    try {
        StartPrimaryServices();
    } catch (const std::exception &) {
        // Logged by the start.
    }
}

void TCvVeltoServerMgr::AfterLastClientDisconnect(TCVRemoteProcManager &)
{
    if (FParams.Log.LogShutdown)
        Log("[TCvVeltoServerMgr]After last client disconnect", ltDebug);
    JoinRetiredShutdownThreads();
    std::lock_guard guard(FLaptopLock);
    const TDateTime now = Now();
    if (FShutdownThread)
        FShutdownThread->ATimer = now;
    else if (FStarted)
        FShutdownThread = std::make_unique<TServiceShutdownThread>(*this, now);
}

} // namespace server
