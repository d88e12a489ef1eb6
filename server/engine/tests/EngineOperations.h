#pragma once

#include "server/engine/tests/BusRecorder.h"
#include "server/engine/tests/OwnSettings.h"
#include "server/engine/tests/QueryDatabase.h"
#include "server/engine/uGlobalDataCache.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <thread>

using namespace server;

// An engine with a shared cache of its own on a scratch database, and the
// bus's messages. The engine's services are over the process's settings, or
// over those given, which must outlive the fixture.
class EngineOperations : public QueryDatabase {
protected:
    EngineOperations() = default;
    explicit EngineOperations(const TServerParameters &settings) : FServices(settings) {}

    // Rows of the class's table that another connection sees: the committed ones.
    static int Committed(TItemClass itemClass)
    {
        int count = -1;
        std::thread([&] {
            TVeltoServerOODB other;
            TOODBTransaction transaction(other);
            count = static_cast<int>(other.GetTableCount(other.GetTableName(itemClass)).AsInteger());
        }).join();
        return count;
    }

    TServerServices FServices{ServerParameters()};
    TGlobalDataCache FCache;
    TVeltoServerEngine FEngine{FCache, FServices};
    TBusRecorder FBus;
};
