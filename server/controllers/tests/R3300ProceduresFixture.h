#pragma once

#include "server/controllers/tests/R3300PoolSettings.h"
#include "server/controllers/tests/R3300RealTimeFixture.h"
#include "server/controllers/tests/R3300RegistryFixture.h"
#include "server/controllers/r3300/uCvR3300ConnectionMgr.h"
#include "server/controllers/r3300/uModBTransports.h"
#include "server/state/uCommStatMgr.h"
#include "testing/uR3300Simulator.h"
#include "testing/uTestSupport.h"

#include <memory>
#include <string>
#include <vector>

using namespace server;

// A simulated controller at address 247, stored with its settings record in
// a scratch database, and the test's pool over the registry, as the
// procedures find them in the server.
class R3300ProceduresTest : public R3300Registry {
protected:
    // `settings` must outlive the fixture.
    explicit R3300ProceduresTest(const TServerParameters &settings = ServerParameters()) : R3300Registry(settings)
    {
        RegisterModBTransports();
        FLink = Stored<TConnectionInfoSocket>([&](TConnectionInfoSocket &info) {
            info.SetHost("127.0.0.1");
            info.SetPort(FSimulator.Port());
            info.SetEnabled(true);
            info.SetMonitorType(1);
            info.SetTimeOut(TimeOutMs);
        });
        FR3300 = AddR3300("Procedures", FLink, 247);
        UseTestR3300Pool(FServices);
    }
    ~R3300ProceduresTest() override
    {
        // The pool's connections go before their transports.
        FServices.CloseR3300Pool();
        UnRegisterModBTransports();
    }

    TCvR3300ConnectionMgr &Pool() { return FServices.R3300Pool(); }

    // The controller reports these versions and the connection has learnt
    // them, so that the frames that follow are the procedures' own.
    void Identify(const char *hardware, const char *software)
    {
        FSimulator.SetVersionInfo(247, hardware, software);
        const TCvR3300ConnectionLease lease(Pool(), FR3300);
        ASSERT_TRUE(lease->WaitForActive(5000));
        lease->Capability(247);
        FConnection = lease.Connection();
        FSimulator.ClearRequests();
    }

    // Holders of the controller's connection besides the pool itself.
    int Holders() const
    {
        const std::shared_ptr<TCvModBConnection> connection = FConnection.lock();
        return connection ? connection->RefCount() : -1;
    }

    TFrames Frames()
    {
        TFrames frames;
        for (const TR3300Request &request : FSimulator.Requests())
            frames.push_back(DescribeFrame(request));
        return frames;
    }

    static constexpr int TimeOutMs = 150;

    TR3300Simulator FSimulator;
    int FLink = 0;
    int FR3300 = 0;
    // Known after Identify.
    std::weak_ptr<TCvModBConnection> FConnection;
};

// Firmware the procedures tell apart.
inline constexpr const char *LaterHardware = "3.0.0";
inline constexpr const char *FirstHardware = "2.1.0";
// Bus protocol II, input alarms, the extended statistics.
inline constexpr const char *CurrentSoftware = "5.4.2";
// Before input alarms: 24 alarms.
inline constexpr const char *OldSoftware = "3.0.9";
