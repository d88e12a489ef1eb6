#pragma once

#include "protocol/uCvRemoteProcClient.h"

#include <string>

// The server's version through the connection: a call that must be
// answered, so a test sees the connection still in step after another.
inline std::string ServerVersionThrough(ICvRemoteProcClient &connection)
{
    std::string version;
    connection.Call("RPC_SERVERVERSION", {}, [&](TCvParamRIndyCompression &r) { version = r.GetParam(); });
    return version;
}
