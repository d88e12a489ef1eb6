#pragma once

#include "model/sites/uConnectionInfoComPort.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uR3300AndConnection.h"
#include "model/sites/uSiteInfo.h"
#include "server/controllers/r3300/uCvR3300ConnectionMgr.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/controllers/r3300/uR3300Addresses.h"
#include "server/engine/tests/ControllerServicesFixture.h"
#include "server/engine/tests/EngineDataDatabase.h"
#include "server/engine/tests/EngineOperations.h"
#include "server/engine/tests/NewBundle.h"
#include "server/engine/tests/OwnSettings.h"
#include "server/actions/tests/RecordedActions.h"
#include "testing/uR3300Simulator.h"
#include "testing/uTestSupport.h"

#include <memory>
#include <string>
#include <vector>

using namespace model;
using namespace server;

// A scratch database with the engine, the controller registry, both
// connection pools, the device-input store, the job manager (active, with a
// pool limit of 0, so that requests stay listed), the common action queue
// with recording actions, the bus's messages, and a simulated R3300 whose
// controllers the tests store.
class EngineSites : protected OwnSettings, public EngineDataDatabase, protected EngineControllerServices {
protected:
    EngineSites()
        : EngineDataDatabase(TScratchDatabase::TKind::Embedded, FSettings), EngineControllerServices(FServices)
    {
        TRecordedActions::Register({"ACTION_GET_MONITOR_FIRMWARE_VERSION", "ACTION_CHECK_CONNECTIONS",
                                    "ACTION_START_DOWNLOADS", "ACTION_DISABLE_MONITOR_NOTIFICATION"});
        TRecordedActions::Clear();
        FSimulator.SetVersionInfo(Gateway, "3.0.0", "5.4.2");
        LoadStore();
    }
    ~EngineSites() override
    {
        // The pool's connections end while the simulator still answers.
        FServices.CloseR3300Pool();
    }

    static constexpr int Gateway = 247;

    TCvR3300Mgr &Registry() const { return FServices.Controllers(); }
    TCvR3300ConnectionMgr &Pool() const { return FServices.R3300Pool(); }

    // Socket settings of the model on the simulator (or on `port`).
    std::unique_ptr<TConnectionInfoSocket> Settings(bool enabled = true, int monitorType = 1, int port = 0)
    {
        auto info = TConnectionInfoSocket::Create();
        info->SetHost("127.0.0.1");
        info->SetPort(port != 0 ? port : FSimulator.Port());
        info->SetEnabled(enabled);
        info->SetMonitorType(monitorType);
        info->SetRetries(1);
        info->SetConnectTimeOut(1000);
        info->SetTimeOut(1000);
        info->EndUpdate();
        return info;
    }

    // Stored settings; answers the key.
    int StoreSettings(bool enabled = true, int monitorType = 1, int port = 0)
    {
        std::unique_ptr<TConnectionInfoSocket> info = Settings(enabled, monitorType, port);
        TKroItemAccessLock access;
        access->PutInstance(*info);
        return info->GetConnectionInfoID();
    }

    // A stored controller; answers its key.
    static int StoreR3300(const std::string &siteName, int connectionInfoId, int modBusAddress = Gateway,
                          int monitorType = 1)
    {
        return Stored<TCvR3300>([&](TCvR3300 &r3300) {
            r3300.SetSiteName(siteName);
            r3300.SetConnectionInfoID(connectionInfoId);
            r3300.SetModBusAddress(modBusAddress);
            r3300.SetMonitorType(monitorType);
        });
    }

    // The bundle of a stored controller as an operator edits it.
    std::unique_ptr<TR3300AndConnection> StoredBundle(int r3300Id)
    {
        std::unique_ptr<TCvR3300> r3300 = Loaded<TCvR3300>(r3300Id);
        std::unique_ptr<TConnectionInfo> settings = Loaded<TConnectionInfo>(r3300->GetConnectionInfoID());
        auto bundle = TR3300AndConnection::Create();
        bundle->SetR3300(std::move(r3300));
        bundle->SetConnectionInfo(std::move(settings));
        bundle->EndUpdate();
        return bundle;
    }

    static bool SettingsStored(int connectionInfoId) { return Exists(&TConnectionInfo::StaticClass(), connectionInfoId); }

    static bool SettingsDeleted(int connectionInfoId)
    {
        TKroItemAccessLock access;
        return access->Get<TConnectionInfo>(connectionInfoId)->GetDeleted();
    }

    // Messages of the bus with these prefixes, in order.
    std::vector<std::string> Messages(const std::vector<std::string> &prefixes = {"IMLEVENT_", "MLEVENT_"})
    {
        std::vector<std::string> kept;
        for (const std::string &message : FBus.Messages())
            for (const std::string &prefix : prefixes)
                if (message.starts_with(prefix)) {
                    kept.push_back(message);
                    break;
                }
        return kept;
    }

    TR3300Simulator FSimulator;
    TBusRecorder FBus;
};
