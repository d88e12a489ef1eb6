#pragma once

#include "server/calls/uCVRemoteProcHandler.h"

#include <string>

// Answers the calls on monitored controllers of both models: controller and
// connection records, adding sites and discovery, battery types, strings and
// inputs, limits and impedance tests, real-time values and reading status,
// stored measurements and memory downloads, alarms and site logs. It is the
// first class the call server registers, so every name it lists reaches it;
// a listed name without an operation is read no further and gets no reply.
// The operations live in families of their own (uRPCR3300Operations.h).
//
// Not thread-safe: one object serves one call on its connection's thread.
class TRPCR3300Handler : public TCvVeltoServerRPCHandler {
public:
    using TCvVeltoServerRPCHandler::TCvVeltoServerRPCHandler;

    static std::string Messages();
    const char *ClassName() const override { return "TRPCR3300Handler"; }
    void Execute() override;

    // What the operation families use of the call.
    using TCVRemoteProcHandler::NewReader;
    using TCVRemoteProcHandler::NewWriter;
    using TCvVeltoServerRPCHandler::GetEngine;
};
