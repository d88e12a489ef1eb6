#pragma once

#include "server/calls/uCVRemoteProcHandler.h"
#include "server/settings/uServerNamespace.h"

#include <chrono>
#include <span>

namespace server {

// Answers the client's switches of the running server's diagnostic logging
// and related run-time switches (the settings file is not written: the next
// start reads it again), and a server log view that is always empty.
//
// Not thread-safe: one object serves one call on its connection's thread;
// the switches it sets are the process's atomics.
class TRPCLogFileHandler : public TCvCallTableHandler<TRPCLogFileHandler> {
public:
    using TCvCallTableHandler::TCvCallTableHandler;

    // How long "RPC_TIMEOUT" keeps its caller waiting, by the process's clock.
    static constexpr std::chrono::milliseconds TimeoutTestWait{10000};

    static std::span<const TCvCall<TRPCLogFileHandler>> Calls();
    const char *ClassName() const override { return "TRPCLogFileHandler"; }

private:
    void ViewServerLogFile();
    void SetLoggingFlag();
};

} // namespace server
