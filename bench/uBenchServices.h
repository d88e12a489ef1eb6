#pragma once

#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

using namespace server;

// The services the benchmarks' engines and workers are made over, one for
// the process, over its settings: a benchmark sets up what it uses (the
// direct-SQL path) and closes it again. Any thread may ask for a service;
// the set-up and closing steps belong to the benchmark's own thread.
inline TServerServices &BenchServices()
{
    static TServerServices services(ServerParameters());
    return services;
}
