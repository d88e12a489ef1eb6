#pragma once

#include "protocol/uCvRemoteProcClientIndy.h"
#include "server/calls/tests/R3300HandlerFixture.h"

#include <chrono>
#include <string>

using namespace protocol;
using namespace server;

// The call side's options for logging in to the world's server as the
// given user, over TLS-SRP with the client's "#VERIFY:DOMAIN" exchange and
// the no-domain answer of the platform.
inline TCvRemoteProcOptions CallSideOptions(TR3300HandlerWorld &world, const TDaemonUser &user)
{
    TCvRemoteProcOptions options;
    options.UserName = user.Name;
    options.Password = user.Password;
    options.Host = "127.0.0.1";
    options.Port = world.Daemon().Port();
    options.ReadTimeout = std::chrono::milliseconds(TR3300HandlerWorld::Limit);
    options.ConnectTimeout = std::chrono::milliseconds(TR3300HandlerWorld::Limit);
    return options;
}

// A connection of the call side, logged in as the user.
inline TCvRemoteProcClientPtr LogInCallSide(TR3300HandlerWorld &world, const TDaemonUser &user)
{
    return TCvRemoteProcClientIndy::Create(CallSideOptions(world, user));
}
