#pragma once

#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

// The services the tests' engines and workers are made over: those of the
// process's settings. Any thread.
inline TServerServices &TestServices()
{
    static TServerServices services(ServerParameters());
    return services;
}
