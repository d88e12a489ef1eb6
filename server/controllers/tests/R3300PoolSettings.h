#pragma once

#include "server/controllers/r3300/uCvR3300ConnectionMgr.h"
#include "server/settings/uServerServices.h"

#include <chrono>
#include <memory>

using namespace server;

// Makes the services' R3300 pool, when it is first asked for, with the
// settings of the tests: one try per request, no pause before the first
// connection, short connection passes and no statistics reading while a
// test runs.
inline void UseTestR3300Pool(TServerServices &services)
{
    services.SetR3300PoolClass([](const TServerServices &services) {
        TCvR3300ConnectionMgrSettings settings;
        settings.Link.Retries = 1;
        settings.ConnectStartDelay = std::chrono::milliseconds(0);
        settings.ConnectPassInterval = std::chrono::milliseconds(10);
        settings.StatisticsInterval = std::chrono::hours(1);
        return std::make_unique<TCvR3300ConnectionMgr>(services, settings);
    });
}
