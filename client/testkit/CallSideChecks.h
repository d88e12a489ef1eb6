#pragma once

#include "KroShare/uKroExceptions.h"
#include "protocol/uCvRemoteProcClient.h"
#include "protocol/uCvTransport.h"

#include <exception>
#include <string>

using namespace kroshare;
using namespace protocol;

// The server's version through the connection: a call that must be
// answered, so a test sees the connection still in step after another.
inline std::string ServerVersionThrough(ICvRemoteProcClient &connection)
{
    std::string version;
    connection.Call("RPC_SERVERVERSION", {}, [&](TCvParamRIndyCompression &r) { version = r.GetParam(); });
    return version;
}

// "<class name>: <message>" of what the call raised, the connection's
// network errors included, or "no error".
template <typename TCall>
std::string CallErrorOf(TCall call)
{
    try {
        call();
    } catch (const Exception &e) {
        return std::string(e.ClassName()) + ": " + e.Message();
    } catch (const ECvNetworkError &e) {
        return std::string(e.ClassName()) + ": " + e.what();
    } catch (const std::exception &e) {
        return std::string("std::exception: ") + e.what();
    }
    return "no error";
}
