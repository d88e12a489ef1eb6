#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "model/sites/uConnectionInfoComPort.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/engine/tests/EngineDatabase.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uStoredRecord.h"

#include <string>

using namespace kroshare;
using namespace model;
using namespace server;

// A scratch database of the whole schema and the test's own services (over
// the process's settings or those given), whose registry is made over it on
// first request.
class R3300Registry : public EngineDatabase {
protected:
    // `settings` must outlive the fixture.
    explicit R3300Registry(const TServerParameters &settings = ServerParameters()) : FServices(settings) {}

    TServerServices &Services() { return FServices; }
    TCvR3300Mgr &Registry() { return FServices.Controllers(); }

    // A stored socket settings record of the model; answers its key.
    static int AddSocket(const std::string &host, bool enabled = true, int monitorType = 1)
    {
        return Stored<TConnectionInfoSocket>([&](TConnectionInfoSocket &info) {
            info.SetHost(host);
            info.SetPort(10001);
            info.SetEnabled(enabled);
            info.SetMonitorType(monitorType);
        });
    }

    // A stored controller on the settings record; answers its key.
    static int AddR3300(const std::string &siteName, int connectionInfoId, int modBusAddress = 247)
    {
        return Stored<TCvR3300>([&](TCvR3300 &r3300) {
            r3300.SetSiteName(siteName);
            r3300.SetConnectionInfoID(connectionInfoId);
            r3300.SetModBusAddress(modBusAddress);
        });
    }

    // What the engine announces once such a change has committed.
    static void Announce(const std::string &message, int key)
    {
        TCVLocalMessage::SendMessage(message, std::to_string(key));
    }

    // The test's services, before everything that borrows them, after the
    // database their links use.
    TServerServices FServices;
};
