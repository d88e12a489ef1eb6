#pragma once

#include "server/calls/uCVRemoteProcHandler.h"
#include "server/settings/uServerNamespace.h"

#include <span>

namespace server {

// Answers the calls on monitored controllers of both models: controller and
// connection records, adding sites and discovery, battery types, strings and
// inputs, limits and impedance tests, real-time values and reading status,
// stored measurements and memory downloads, alarms and site logs. It is the
// first class the call server registers, so every name it lists reaches it;
// a listed name without an operation is read no further and gets no reply.
// The operations and their rules live in families of their own
// (uRPCR3300Operations.h).
//
// Not thread-safe: one object serves one call on its connection's thread.
class TRPCR3300Handler : public TCvCallTableHandler<TRPCR3300Handler> {
public:
    using TCvCallTableHandler::TCvCallTableHandler;

    // The families' calls, then the names listed without an operation.
    static std::span<const TCvCall<TRPCR3300Handler>> Calls();
    const char *ClassName() const override { return "TRPCR3300Handler"; }

    // What the operation families use of the call.
    using TCVRemoteProcHandler::NewReader;
    using TCVRemoteProcHandler::NewWriter;
    using TCvVeltoServerRPCHandler::GetEngine;
};

} // namespace server
