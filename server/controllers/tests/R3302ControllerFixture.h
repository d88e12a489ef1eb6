#pragma once

#include "model/sites/uConnectionInfoSocket.h"
#include "server/controllers/tests/R3300RegistryFixture.h"
#include "server/controllers/r3302/uR3302ConnectionMgr.h"
#include "server/state/uCommStatMgr.h"
#include "testing/uR3302Simulator.h"

#include <memory>
#include <string>

// A simulated R3302 stored as controller FR3302 with its settings record in
// a scratch database, and the process-wide pool over the registry, as the
// server's code finds them.
class R3302Controller : public R3300Registry {
protected:
    explicit R3302Controller(const std::string &siteName)
    {
        TCommStatMgr::FreeSingleton();
        FLink = Stored<TConnectionInfoSocket>([&](TConnectionInfoSocket &info) {
            info.SetHost(FSimulator.Address());
            info.SetPort(FSimulator.Port(TR3302Listener::Http));
            info.SetEnabled(true);
            info.SetMonitorType(2);
            info.SetTimeOut(5000);
        });
        FR3302 = AddR3300(siteName, FLink);
        TR3302ConnectionMgr::SetSingletonClass([](const TServerServices &services) {
            TR3302LinkSettings link;
            link.VeltoVersion = "1.0.0";
            return std::make_unique<TR3302ConnectionMgr>(services, link);
        });
    }
    ~R3302Controller() override
    {
        TR3302ConnectionMgr::CloseSingleton();
        TR3302ConnectionMgr::SetSingletonClass(nullptr);
        TCommStatMgr::FreeSingleton();
    }

    TR3302Simulator FSimulator;
    int FLink = 0;
    int FR3302 = 0;
};
