#pragma once

#include "client/foundation/uJobQueue.h"
#include "protocol/uCvRemoteProcClient.h"

#include <cstdint>

using namespace protocol;

// A job that calls the server: on the connection its queue gives it, for
// the monitor its queue stamps on it. Set by the queue at the push, read by
// Execute on the worker.
class TRPCJob : public TJob {
public:
    using TJob::TJob;

    const TCvRemoteProcClientPtr &Connection() const { return FConnection; }
    void SetConnection(TCvRemoteProcClientPtr connection) { FConnection = std::move(connection); }
    std::int32_t R3300ID() const { return FR3300ID; }
    void SetR3300ID(std::int32_t id) { FR3300ID = id; }

private:
    TCvRemoteProcClientPtr FConnection;
    std::int32_t FR3300ID = 0;
};
