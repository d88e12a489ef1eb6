/*
 * Gives each queue its own server connection and hands it to the jobs that call the server.
 */
#include "client/foundation/uClientMonitorQueue.h"

#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uRPCJob.h"

TClientMonitorQueue::TClientMonitorQueue() : FConnection(GetNewRPCClient()) {}

TClientMonitorQueue::~TClientMonitorQueue()
{
    BeginDestroy();
    RequestWorkerStop();
    // Shutting the socket ends a call the worker is blocked in.
    FConnection->SetConnected(false);
    StopWorker();
}

void TClientMonitorQueue::Push(TJob *job)
{
    if (auto *rpc = dynamic_cast<TRPCJob *>(job)) {
        rpc->SetConnection(FConnection);
        if (FAutoR3300ID)
            rpc->SetR3300ID(FR3300ID);
    }
    // The connection is set before the job is queued, since the worker may take it at once.
    TJobQueue::Push(job);
}

void TClientMonitorQueue::SetR3300ID(std::int32_t id)
{
    FR3300ID = id;
    ClearQueues();
}
