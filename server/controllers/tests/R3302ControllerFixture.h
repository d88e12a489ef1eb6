#pragma once

#include "model/sites/uConnectionInfoSocket.h"
#include "server/controllers/tests/R3300RegistryFixture.h"
#include "server/controllers/r3302/uR3302ConnectionMgr.h"
#include "server/state/uCommStatMgr.h"
#include "testing/uR3302Simulator.h"

#include <memory>
#include <string>

using namespace model;
using namespace server;

// A simulated R3302 stored as controller FR3302 with its settings record in
// a scratch database, and the test's pool over the registry, as the
// server's code finds them.
class R3302Controller : public R3300Registry {
protected:
    explicit R3302Controller(const std::string &siteName)
    {
        FLink = Stored<TConnectionInfoSocket>([&](TConnectionInfoSocket &info) {
            info.SetHost(FSimulator.Address());
            info.SetPort(FSimulator.Port(TR3302Listener::Http));
            info.SetEnabled(true);
            info.SetMonitorType(2);
            info.SetTimeOut(5000);
        });
        FR3302 = AddR3300(siteName, FLink);
        FServices.SetR3302PoolClass([](const TServerServices &services) {
            TR3302LinkSettings link;
            link.VeltoVersion = "1.0.0";
            return std::make_unique<TR3302ConnectionMgr>(services, link);
        });
    }
    // The pool goes before the simulator it talks to.
    ~R3302Controller() override { FServices.CloseR3302Pool(); }

    TR3302Simulator FSimulator;
    int FLink = 0;
    int FR3302 = 0;
};
