#pragma once

#include "client/foundation/uJobQueue.h"
#include "protocol/uCvRemoteProcClient.h"

#include <cstdint>

using namespace protocol;

// A view's job queue for one monitor, with a server connection of its own
// (a clone of the main one, logged in at creation) on which its jobs call.
// Window thread only, like its base.
class TClientMonitorQueue : public TJobQueue {
public:
    // Raises what the login raises.
    TClientMonitorQueue();
    // Aborts the connection first, so a job inside a call ends at once.
    ~TClientMonitorQueue() override;

    // A TRPCJob gets the queue's connection and, with AutoR3300ID, the
    // queue's monitor.
    void Push(TJob *job) override;

    std::int32_t R3300ID() const { return FR3300ID; }
    // Discards every job not yet delivered, the one running now included,
    // so nothing of the old monitor reaches the view.
    void SetR3300ID(std::int32_t id);
    bool AutoR3300ID() const { return FAutoR3300ID; }
    void SetAutoR3300ID(bool value) { FAutoR3300ID = value; }

    const TCvRemoteProcClientPtr &Connection() const { return FConnection; }

private:
    TCvRemoteProcClientPtr FConnection;
    std::int32_t FR3300ID = 0;
    bool FAutoR3300ID = true;
};
