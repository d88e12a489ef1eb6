#pragma once

#include "KroShare/uKroDateTime.h"
#include "server/calls/uCVRemoteProcHandler.h"

#include <string>

// Answers the client's calls on the controllers' communication statistics
// kept by the process's statistics manager: all of them, one counter or
// time of a controller, the reset of one controller or all, and the request
// to read a controller's firmware version (queued as an action).
//
// Not thread-safe: one object serves one call on its connection's thread.
class TRPCSiteCommStatsHandler : public TCvVeltoServerRPCHandler {
public:
    using TCvVeltoServerRPCHandler::TCvVeltoServerRPCHandler;

    static std::string Messages();
    const char *ClassName() const override { return "TRPCSiteCommStatsHandler"; }
    void Execute() override;

private:
    void GetAll();
    // The controller id of the request.
    int ReadController();
    void ReplyInteger(int value);
    void ReplyDateTime(TDateTime value);
    void ReplyTrue();
};
