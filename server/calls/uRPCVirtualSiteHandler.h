#pragma once

#include "server/calls/uCVRemoteProcHandler.h"
#include "server/settings/uServerNamespace.h"

#include <span>

namespace server {

// Answers the calls on a controller's virtual site model: its device inputs,
// the join records that tie strings, string groups, monoblock locations,
// assets and inputs together, the stored and live data blocks of the inputs,
// and the configuration calls the client's tools make after a controller's
// configuration changes. Every listed name has an operation and every
// operation replies. The operations live in families of their own
// (uRPCVirtualSiteOperations.h).
//
// Not thread-safe: one object serves one call on its connection's thread.
class TRPCVirtualSiteHandler : public TCvCallTableHandler<TRPCVirtualSiteHandler> {
public:
    using TCvCallTableHandler::TCvCallTableHandler;

    // The families' calls.
    static std::span<const TCvCall<TRPCVirtualSiteHandler>> Calls();
    const char *ClassName() const override { return "TRPCVirtualSiteHandler"; }

    // What the operation families use of the call.
    using TCVRemoteProcHandler::NewReader;
    using TCVRemoteProcHandler::NewWriter;
    using TCvVeltoServerRPCHandler::GetEngine;
};

} // namespace server
