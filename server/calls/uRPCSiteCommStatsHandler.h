#pragma once

#include "KroShare/uKroDateTime.h"
#include "server/calls/uCVRemoteProcHandler.h"
#include "server/settings/uServerNamespace.h"

#include <span>

namespace server {

// Answers the client's calls on the controllers' communication statistics
// kept by the services' statistics manager: all of them, one counter or
// time of a controller, the reset of one controller or all, and the request
// to read a controller's firmware version (queued as an action).
//
// Not thread-safe: one object serves one call on its connection's thread.
class TRPCSiteCommStatsHandler : public TCvCallTableHandler<TRPCSiteCommStatsHandler> {
public:
    using TCvCallTableHandler::TCvCallTableHandler;

    static std::span<const TCvCall<TRPCSiteCommStatsHandler>> Calls();
    const char *ClassName() const override { return "TRPCSiteCommStatsHandler"; }

private:
    void GetAll();
    void GetTimeoutCount();
    void GetBaudRate();
    void GetModBusErrors();
    void GetLastTimeout();
    void GetLastSuccess();
    // Queues the reading of the controller's firmware version.
    void UpdateVersion();
    void ResetSite();
    void ResetAll();
    // The controller id of the request.
    int ReadController();
    void ReplyInteger(int value);
    void ReplyDateTime(TDateTime value);
    void ReplyTrue();
};

} // namespace server
