#pragma once

#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

// The services the benchmarks' engines and workers are made over: those of
// the process's settings. Any thread.
inline const TServerServices &BenchServices()
{
    static const TServerServices services(ServerParameters());
    return services;
}
